/*
 * Merges two versions of an iCalendar item against their common ancestor, using libical trees.
 * Each text is parsed, its item picked out, and the item's properties and sub-components grouped
 * into named fields whose sorted text decides what counts as changed. The server's tree is the one
 * that gets edited: a field that only we changed is removed there and cloned in from ours, and the
 * result is written out from that tree. Item pointers point into the parsed trees, so the roots
 * have to stay alive while items are in use.
 */
#include "todomerge.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <libical/ical.h>
#include <memory>

namespace {

// Frees the whole tree under a root. Items and properties reached through it go too, so they must
// not be freed separately while still attached.
struct FreeComponent
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;

// Gives an empty pointer when libical makes nothing of the text; itemOf accepts that null.
Component parse(const QByteArray& text)
{
    return Component(icalparser_parse_string(text.constData()));
}

// Picks the first to-do, event or journal with a UID and skips others such as VTIMEZONE. The
// pointer returned still belongs to root.
icalcomponent* itemOf(icalcomponent* root)
{
    if (!root)
        return nullptr;
    // An item without the VCALENDAR wrapper is taken as it stands, provided it has a UID.
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
        return icalcomponent_get_uid(root) ? root : nullptr;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if ((kind == ICAL_VTODO_COMPONENT || kind == ICAL_VEVENT_COMPONENT ||
             kind == ICAL_VJOURNAL_COMPONENT) &&
            icalcomponent_get_uid(c))
            return c;
    }
    return nullptr;
}

// Properties that belong together are one field: a tick sets status, time and percentage at once.
QString fieldOf(icalproperty* property)
{
    const icalproperty_kind kind = icalproperty_isa(property);
    switch (kind) {
    // Kept apart, our STATUS of COMPLETED could end up next to a server's PERCENT-COMPLETE of 50
    // when each side changed a different one.
    case ICAL_STATUS_PROPERTY:
    case ICAL_COMPLETED_PROPERTY:
    case ICAL_PERCENTCOMPLETE_PROPERTY:
        return QStringLiteral("COMPLETION");
    case ICAL_DTSTAMP_PROPERTY:
    case ICAL_LASTMODIFIED_PROPERTY:
    case ICAL_SEQUENCE_PROPERTY:
        // fieldsOf leaves out the empty name, so texts that differ in these properties alone have
        // nothing to merge.
        return QString(); // bookkeeping of each edit, set anew below
    // All X- properties share one kind; their own names keep a change to one from carrying the
    // others along.
    case ICAL_X_PROPERTY:
        return QString::fromUtf8(icalproperty_get_x_name(property));
    default:
        return QString::fromUtf8(icalproperty_kind_to_string(kind));
    }
}

// Each field's properties as text, in a stable order, so equal fields compare equal.
QMap<QString, QStringList> fieldsOf(icalcomponent* item)
{
    QMap<QString, QStringList> fields;
    for (icalproperty* p = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        const QString field = fieldOf(p);
        if (!field.isEmpty())
            fields[field].append(QString::fromUtf8(icalproperty_as_ical_string(p)));
    }
    // Sub-components such as alarms are grouped by kind, so all alarms of an item win or lose
    // together.
    for (icalcomponent* c = icalcomponent_get_first_component(item, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(item, ICAL_ANY_COMPONENT))
        fields[QString::fromUtf8(icalcomponent_kind_to_string(icalcomponent_isa(c)))].append(
            QString::fromUtf8(icalcomponent_as_ical_string(c)));
    // Two CATEGORIES lines in swapped order are then no change.
    for (QStringList& values : fields)
        values.sort();
    return fields;
}

void removeField(icalcomponent* item, const QString& field)
{
    // Matches are collected before any is removed, because libical keeps the iteration position
    // inside the component and removal would disturb it. Removal only detaches, hence the explicit
    // free.
    QList<icalproperty*> properties;
    for (icalproperty* p = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY))
        if (fieldOf(p) == field)
            properties.append(p);
    for (icalproperty* p : properties) {
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
    // A field name can be that of a property or of a component kind, so both are searched.
    QList<icalcomponent*> components;
    for (icalcomponent* c = icalcomponent_get_first_component(item, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(item, ICAL_ANY_COMPONENT))
        if (QString::fromUtf8(icalcomponent_kind_to_string(icalcomponent_isa(c))) == field)
            components.append(c);
    for (icalcomponent* c : components) {
        icalcomponent_remove_component(item, c);
        icalcomponent_free(c);
    }
}

// Clones, because the originals stay owned by their own tree. Nothing is replaced here: without
// removeField first, the target would hold both versions.
void copyField(icalcomponent* from, icalcomponent* to, const QString& field)
{
    for (icalproperty* p = icalcomponent_get_first_property(from, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(from, ICAL_ANY_PROPERTY))
        if (fieldOf(p) == field)
            icalcomponent_add_property(to, icalproperty_new_clone(p));
    for (icalcomponent* c = icalcomponent_get_first_component(from, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(from, ICAL_ANY_COMPONENT))
        if (QString::fromUtf8(icalcomponent_kind_to_string(icalcomponent_isa(c))) == field)
            icalcomponent_add_component(to, icalcomponent_new_clone(c));
}

// A missing SEQUENCE counts as 0, the default in iCalendar.
int sequenceOf(icalcomponent* item)
{
    icalproperty* p = icalcomponent_get_first_property(item, ICAL_SEQUENCE_PROPERTY);
    return p ? icalproperty_get_sequence(p) : 0;
}

// Takes ownership of the new property and drops all existing ones of its kind. The search restarts
// after each removal, so no iteration runs across one.
void replaceProperty(icalcomponent* item, icalproperty* property)
{
    while (icalproperty* p = icalcomponent_get_first_property(item, icalproperty_isa(property))) {
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
    icalcomponent_add_property(item, property);
}

} // namespace

std::optional<TodoIdentity> identifyTodo(const QByteArray& text)
{
    // The UID is copied into a QString before root is freed on return.
    const Component root = parse(text);
    icalcomponent* item = itemOf(root.get());
    if (!item)
        return std::nullopt;
    return TodoIdentity{QString::fromUtf8(icalcomponent_get_uid(item)),
                        icalcomponent_isa(item) == ICAL_VTODO_COMPONENT};
}

std::optional<TodoMerge> mergeTodo(const std::optional<QByteArray>& base, const QByteArray& ours,
                                   const QByteArray& theirs, const QDateTime& now)
{
    const Component ourRoot = parse(ours);
    const Component theirRoot = parse(theirs);
    Component baseRoot = base ? parse(*base) : Component();
    icalcomponent* ourItem = itemOf(ourRoot.get());
    icalcomponent* theirItem = itemOf(theirRoot.get());
    icalcomponent* baseItem = itemOf(baseRoot.get());
    // Both current versions must be readable. An unreadable base is no obstacle: it leaves
    // baseItem null, just as a missing one does.
    if (!ourItem || !theirItem)
        return std::nullopt;

    const QMap<QString, QStringList> ourFields = fieldsOf(ourItem);
    const QMap<QString, QStringList> theirFields = fieldsOf(theirItem);
    // With the server's fields standing in as the agreed ones, "server != agreed" cannot hold
    // below. Our SUMMARY "A" against the server's "B" therefore goes in.
    const QMap<QString, QStringList> baseFields = baseItem ? fieldsOf(baseItem) : theirFields;
    // The union of all three, so that a field deleted on one side is compared as well, as an empty
    // list.
    QSet<QString> names;
    for (const auto* fields : {&ourFields, &theirFields, &baseFields})
        for (auto it = fields->cbegin(); it != fields->cend(); ++it)
            names.insert(it.key());

    TodoMerge merge;
    for (const QString& field : std::as_const(names)) {
        const QStringList mine = ourFields.value(field);
        const QStringList server = theirFields.value(field);
        const QStringList agreed = baseFields.value(field);
        // If DUE was 1 in the base, is 2 in ours and still 1 on the server, it passes on and ours
        // is applied. Had the server moved it to 3, it would be skipped.
        if (mine == server || mine == agreed || server != agreed)
            continue; // the same, unchanged by us, or changed on the server: the server's stands
        // If we deleted the field, copyField finds nothing to add and the removal alone carries
        // the deletion over.
        removeField(theirItem, field);
        copyField(ourItem, theirItem, field);
        merge.keptLocal = true;
    }
    if (merge.keptLocal) {
        const icaltimetype stamp = icaltime_from_timet_with_zone(static_cast<time_t>(now.toSecsSinceEpoch()),
                                                                 0, icaltimezone_get_utc_timezone());
        replaceProperty(theirItem, icalproperty_new_dtstamp(stamp));
        replaceProperty(theirItem, icalproperty_new_lastmodified(stamp));
        // Goes past both sides: with 3 in ours and 5 in theirs the result is 6.
        replaceProperty(theirItem,
                        icalproperty_new_sequence(std::max(sequenceOf(ourItem), sequenceOf(theirItem)) + 1));
        // The whole root is written, so the server's wrapper and time zones stay. The _r variant
        // hands over a buffer that the caller has to free, after the copy.
        char* text = icalcomponent_as_ical_string_r(theirRoot.get());
        merge.text = QByteArray(text);
        icalmemory_free_buffer(text);
    } else {
        // The server's bytes are passed through without being serialised again, so they stay
        // identical.
        merge.text = theirs;
    }
    return merge;
}
