/*
 * Parses calendar text into a libical component tree, edits one item of it in place and writes the
 * whole tree back as text. The tree belongs to m_root; m_item only points into it, and selecting,
 * visiting or removing items moves that pointer. Parsing and creating both go through the
 * constructor, which picks the first item; the methods that read or change an item need one to be
 * selected. Changes mostly delete a property and add a new one, which leaves the others alone.
 * Apart from creation, no change stamps itself: the caller calls touch.
 */
#include "vtodo.h"

#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <cmath>
#include <libical/ical.h>

namespace {

// The UID is required because callers group and compare components by it; time zones and other
// kinds are passed over.
bool isItem(icalcomponent* c)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    return (kind == ICAL_VTODO_COMPONENT || kind == ICAL_VEVENT_COMPONENT ||
            kind == ICAL_VJOURNAL_COMPONENT) &&
           icalcomponent_get_uid(c);
}

// The items of the file, in order. A root that is itself an item is the only one.
QList<icalcomponent*> items(icalcomponent* root)
{
    // A root that is neither a calendar nor identified, such as the XROOT libical puts around
    // several top-level components, goes on to the search of its direct children.
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT && icalcomponent_get_uid(root))
        return {root};
    // Collected into a list before anyone acts on it, so that callers can remove components while
    // they walk it without disturbing libical's iterator.
    QList<icalcomponent*> found;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        if (isItem(c))
            found.append(c);
    }
    return found;
}

// The component that stands for the item with this UID: its master when it has overrides of
// single occurrences.
icalcomponent* itemWithUid(icalcomponent* root, const QByteArray& uid)
{
    // The fallback when the file holds only overrides of this UID: the first of them then stands
    // for the item.
    icalcomponent* first = nullptr;
    for (icalcomponent* c : items(root)) {
        if (uid != icalcomponent_get_uid(c))
            continue;
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            return c;
        if (!first)
            first = c;
    }
    return first;
}

// Goes by UID rather than taking the first component itself: in a file with an override of A
// followed by A's master, the master is selected.
icalcomponent* firstItem(icalcomponent* root)
{
    const QList<icalcomponent*> all = items(root);
    return all.isEmpty() ? nullptr : itemWithUid(root, icalcomponent_get_uid(all.constFirst()));
}

icaltimetype utcTime(const QDateTime& moment)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

void removeAll(icalcomponent* item, icalproperty_kind kind)
{
    // Starts from the first property each time, so no iterator has to survive a removal. Removing
    // only detaches the property, hence the separate free.
    while (icalproperty* p = icalcomponent_get_first_property(item, kind)) {
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
}

// The TZID a time of the item was written with: libical names the zones of its own database
// with a prefix of its own that other programs do not know.
QByteArray writtenTzid(icalcomponent* item, icalproperty_kind kind, icaltimezone* zone)
{
    // The parameter as written comes first. The name is returned as a copy, so it outlives the
    // property, but callers must ask before they replace that property.
    if (icalproperty* p = icalcomponent_get_first_property(item, kind)) {
        if (icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            return icalparameter_get_tzid(parameter);
    }
    // Only a zone that is libical's own goes by its location, such as Europe/Berlin. A zone
    // defined in the file may have a location too, but fails the comparison and keeps the TZID it
    // was defined with.
    if (const char* location = icaltimezone_get_location(zone);
        location && icaltimezone_get_builtin_timezone(location) == zone)
        return location;
    return icaltimezone_get_tzid(zone);
}

// Takes ownership of property, which must not be in the item yet: removeAll frees every property
// of its kind, and would free it too.
void replace(icalcomponent* item, icalproperty* property)
{
    removeAll(item, icalproperty_isa(property));
    icalcomponent_add_property(item, property);
}

// libical reads "CATEGORIES:Home,Errands" as one property per category and would write them back
// on separate lines, which todoman drops a task for: one property again, for items as they came.
void joinCategories(icalcomponent* root)
{
    for (icalcomponent* item : items(root)) {
        QByteArrayList values;
        bool withParameters = false;
        for (icalproperty* p = icalcomponent_get_first_property(item, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(item, ICAL_CATEGORIES_PROPERTY)) {
            // Parameters (a language) belong to one line: such items are left as libical has them.
            withParameters = withParameters || icalproperty_count_parameters(p) > 0;
            values.append(icalproperty_get_categories(p));
        }
        if (values.size() < 2 || withParameters)
            continue;
        // Home and Errands become the one value "Home,Errands". The values are copies, so replace
        // may free the properties they came from.
        replace(item, icalproperty_new_categories(values.join(',').constData()));
    }
}

} // namespace

// Freeing the root frees the components inside it, so m_item is never freed on its own while it is
// part of the tree.
void VTodo::Free::operator()(icalcomponent_impl* component) const
{
    icalcomponent_free(component);
}

VTodo::VTodo(icalcomponent_impl* root) : m_root(root), m_item(firstItem(root)) {}

std::optional<VTodo> VTodo::parse(const QByteArray& text)
{
    icalcomponent* root = icalparser_parse_string(text.constData());
    if (!root)
        return std::nullopt;
    // Owns the tree from here on, so the return below frees it when there is no item.
    VTodo todo(root);
    if (!todo.m_item)
        return std::nullopt;
    joinCategories(root);
    return todo;
}

VTodo VTodo::create(const QString& uid, const QDateTime& now)
{
    icalcomponent* root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(root, icalproperty_new_prodid("-//Brisvale//Brisvale Reminder//EN"));
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_created(utcTime(now)));
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    // The to-do must be in the calendar before the constructor runs, because that is where m_item
    // is looked up.
    icalcomponent_add_component(root, todo);
    VTodo result(root);
    result.touch(now);
    return result;
}

void VTodo::forEachItem(const std::function<void()>& visit)
{
    // One pass, so that a file of many thousand items reads in linear time.
    QList<QByteArray> order;
    // One component per UID, with the same choice as itemWithUid: an override gives way to a
    // master found later. Override A, B, master A gives the order A, B, with A standing for its
    // master.
    QHash<QByteArray, icalcomponent*> masters;
    for (icalcomponent* c : items(m_root.get())) {
        const QByteArray uid = icalcomponent_get_uid(c);
        const auto known = masters.find(uid);
        if (known == masters.end()) {
            order.append(uid);
            masters.insert(uid, c);
        } else if (icalcomponent_get_first_property(*known, ICAL_RECURRENCEID_PROPERTY) &&
                   !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            *known = c;
        }
    }
    // Visits leave the selection as it was. They may edit the item but must not remove it: this
    // pointer and those in masters were taken before the first visit.
    icalcomponent* const selected = m_item;
    for (const QByteArray& uid : std::as_const(order)) {
        m_item = masters.value(uid);
        visit();
    }
    m_item = selected;
}

// A failed search leaves the previous selection in place.
bool VTodo::select(const QString& uid)
{
    icalcomponent* found = itemWithUid(m_root.get(), uid.toUtf8());
    if (!found)
        return false;
    m_item = found;
    return true;
}

bool VTodo::removeSelected()
{
    icalcomponent* root = m_root.get();
    // An item that is the root has no parent to be taken out of; the tree stays whole and the
    // result tells the caller that nothing else is left.
    if (m_item == root)
        return false;
    // A copy, because the loop frees the component this text belongs to, along with the overrides
    // that share its UID.
    const QByteArray uid = icalcomponent_get_uid(m_item);
    for (icalcomponent* c : items(root)) {
        if (uid == icalcomponent_get_uid(c)) {
            icalcomponent_remove_component(root, c);
            icalcomponent_free(c);
        }
    }
    // m_item points to freed memory until this line. It becomes null when no item is left, and the
    // accessors must not be used then.
    m_item = firstItem(root);
    return m_item != nullptr;
}

QString VTodo::uid() const
{
    return QString::fromUtf8(icalcomponent_get_uid(m_item));
}

bool VTodo::isTodo() const
{
    return icalcomponent_isa(m_item) == ICAL_VTODO_COMPONENT;
}

std::optional<QString> VTodo::summary() const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_SUMMARY_PROPERTY);
    if (!p)
        return std::nullopt;
    return QString::fromUtf8(icalproperty_get_summary(p));
}

std::optional<DueDateComponents> VTodo::due() const
{
    // Without a DUE, libical works the time out from DTSTART and DURATION, so an item can have a
    // due time and no DUE property.
    icaltimetype t = icalcomponent_get_due(m_item);
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    DueDateComponents components;
    // Dates and times without a zone keep their fields and an invalid timeZone, which makes them
    // floating. 09:00 in Europe/Berlin in July becomes 07:00 with timeZone UTC.
    if (!t.is_date && (t.zone || icaltime_is_utc(t))) {
        // A zone libical knows (UTC, or a TZID it can resolve) gives an exact moment.
        t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        components.timeZone = QTimeZone::utc();
    }
    components.year = t.year;
    components.month = t.month;
    components.day = t.day;
    if (!t.is_date) {
        components.hour = t.hour;
        components.minute = t.minute;
        components.second = t.second;
    }
    return components;
}

std::optional<QString> VTodo::recurrence() const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_RRULE_PROPERTY);
    if (!p)
        return std::nullopt;
    // The text lies in a buffer libical reuses, so it is copied into the result at once.
    const char* value = icalproperty_get_value_as_string(p);
    if (!value || !*value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

void VTodo::setRecurrence(const std::optional<QString>& rule)
{
    // Compares with libical's wording of the rule, and also ends the call when there is no rule on
    // either side.
    if (rule == recurrence())
        return;
    if (!rule) {
        removeAll(m_item, ICAL_RRULE_PROPERTY);
        return;
    }
    // A rule libical cannot read comes back without a frequency, and the item then keeps what it
    // had.
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule->toUtf8().constData());
    if (recurrence.freq == ICAL_NO_RECURRENCE)
        return;
    // The same rule in other words (order of its parts, case) stays as the item had it.
    if (icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype current = icalproperty_get_rrule(p);
        // Both rules are printed by libical and the texts compared: COUNT=3;FREQ=DAILY and
        // FREQ=DAILY;COUNT=3 come out alike. The rscale of current still belongs to the property,
        // so only that of recurrence is freed here.
        char* was = icalrecurrencetype_as_string_r(&current);
        icalrecurrencetype wanted = recurrence;
        char* now = icalrecurrencetype_as_string_r(&wanted);
        const bool same = was && now && qstrcmp(was, now) == 0;
        icalmemory_free_buffer(was);
        icalmemory_free_buffer(now);
        if (same) {
            free(recurrence.rscale);
            return;
        }
    }
    // Only the first RRULE is the item's; a second one (which RFC 5545 advises against) goes with it.
    replace(m_item, icalproperty_new_rrule(recurrence));
    free(recurrence.rscale);
    const icaltimetype due = icalcomponent_get_due(m_item);
    const icaltimetype start = icalcomponent_get_dtstart(m_item);
    if (icaltime_is_null_time(start) && !icaltime_is_null_time(due) && icaltime_is_valid_time(due)) {
        // The start takes over the due time's fields and value type. A zoned time also needs its
        // TZID, since the value holds only wall-clock time; UTC and dates carry none.
        icalproperty* property = icalproperty_new_dtstart(due);
        if (due.zone && !icaltime_is_utc(due) && !due.is_date)
            icalproperty_add_parameter(
                property,
                icalparameter_new_tzid(
                    writtenTzid(m_item, ICAL_DUE_PROPERTY, const_cast<icaltimezone*>(due.zone)).constData()));
        replace(m_item, property);
    }
}

bool VTodo::completed() const
{
    // A COMPLETED property decides on its own, whatever STATUS says.
    if (icalcomponent_get_first_property(m_item, ICAL_COMPLETED_PROPERTY))
        return true;
    const icalproperty_status status = icalcomponent_get_status(m_item);
    return status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED;
}

void VTodo::setSummary(const QString& summary)
{
    replace(m_item, icalproperty_new_summary(summary.toUtf8().constData()));
}

void VTodo::setDue(const DueDateComponents& due)
{
    const icaltimetype current = icalcomponent_get_due(m_item);
    const bool hasDue = !icaltime_is_null_time(current) && icaltime_is_valid_time(current);
    // A due time that still names the same moment stays exactly as another client wrote it, with
    // its zone and value type.
    if (hasDue) {
        // Both sides are compared as moments: a DUE of 09:00 in Berlin in July and a wanted 07:00
        // UTC differ by 0 seconds, so DUE, DURATION and DTSTART all stay untouched.
        const std::optional<Moment> was = this->due() ? this->due()->toMoment() : std::nullopt;
        const std::optional<Moment> wanted = due.toMoment();
        if (was && wanted && std::abs(*was - *wanted) < 1.0)
            return;
    }
    icaltimetype t = icaltime_null_time();
    QByteArray tzid;
    if (due.timeZone.isValid()) {
        const QDateTime moment(QDate(due.year, due.month, due.day), QTime(due.hour, due.minute, due.second),
                               due.timeZone);
        const QDateTime local = moment.toLocalTime();
        // Only local midnight can be told as a date: an all-day item set to 14:00 gets a UTC
        // date-time instead.
        if (hasDue && current.is_date && local.time() == QTime(0, 0)) {
            // An all-day item moved to another day stays all-day.
            t.year = local.date().year();
            t.month = local.date().month();
            t.day = local.date().day();
            t.is_date = 1;
        } else {
            // A new moment keeps the zone the item was written in, where it had one.
            icaltimezone* zone = hasDue && !current.is_date && current.zone && !icaltime_is_utc(current)
                                     ? const_cast<icaltimezone*>(current.zone)
                                     : icaltimezone_get_utc_timezone();
            // For UTC tzid stays empty and no parameter is added. For another zone the name is
            // read now, while the old DUE is still in the item.
            t = icaltime_convert_to_zone(utcTime(moment), zone);
            if (zone != icaltimezone_get_utc_timezone())
                tzid = writtenTzid(m_item, ICAL_DUE_PROPERTY, zone);
        }
    } else {
        // Neither a zone nor is_date is set, so the DUE is written as floating, and an all-day
        // item becomes a timed one.
        t.year = due.year;
        t.month = due.month;
        t.day = due.day;
        t.hour = due.hour;
        t.minute = due.minute;
        t.second = due.second;
    }
    // A series moved on keeps its DTSTART as far before its DUE as it was.
    const std::optional<Moment> movedFrom = this->due() ? this->due()->toMoment() : std::nullopt;
    // Both moments are needed before the steps below, because due() reads the very properties they
    // remove and replace.
    const std::optional<Moment> movedTo = due.toMoment();
    // A DURATION would compete with DUE.
    removeAll(m_item, ICAL_DURATION_PROPERTY);
    icalproperty* property = icalproperty_new_due(t);
    if (!tzid.isEmpty())
        icalproperty_add_parameter(property, icalparameter_new_tzid(tzid.constData()));
    replace(m_item, property);
    if (icalcomponent_get_first_property(m_item, ICAL_RRULE_PROPERTY) && movedFrom && movedTo)
        moveStart(*movedTo - *movedFrom);
    // DTSTART and DUE must be of one value type: an all-day start becomes its midnight.
    const icaltimetype start = icalcomponent_get_dtstart(m_item);
    if (!t.is_date && !icaltime_is_null_time(start) && start.is_date) {
        const QDateTime midnight(QDate(start.year, start.month, start.day), QTime(0, 0), Qt::LocalTime);
        replace(m_item, icalproperty_new_dtstart(utcTime(midnight)));
    }
}

// Shifts a timed DTSTART by the seconds DUE moved; a missing, invalid or all-day start is left
// alone.
void VTodo::moveStart(double seconds)
{
    const icaltimetype start = icalcomponent_get_dtstart(m_item);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start) || start.is_date)
        return;
    // The difference of two moments is a floating-point number; rounding keeps 604799.9999 from
    // losing a second of the week.
    const qint64 shift = std::llround(seconds);
    icalproperty* property = nullptr;
    if (start.zone || icaltime_is_utc(start)) {
        icaltimezone* zone =
            const_cast<icaltimezone*>(start.zone ? start.zone : icaltimezone_get_utc_timezone());
        // The shift is elapsed time. When a weekly 10:00 DUE in Berlin crosses the spring clock
        // change it moves 601200 seconds, and a 09:00 start, 08:00 UTC, lands on 07:00 UTC, which
        // is 09:00 again.
        const QDateTime was = QDateTime::fromSecsSinceEpoch(
            static_cast<qint64>(icaltime_as_timet_with_zone(start, zone)), Qt::UTC);
        property = icalproperty_new_dtstart(icaltime_convert_to_zone(utcTime(was.addSecs(shift)), zone));
        if (zone != icaltimezone_get_utc_timezone())
            icalproperty_add_parameter(
                property,
                icalparameter_new_tzid(writtenTzid(m_item, ICAL_DTSTART_PROPERTY, zone).constData()));
    } else {
        // A floating start moves in local time, as the floating DUE beside it does.
        const QDateTime local(QDate(start.year, start.month, start.day),
                              QTime(start.hour, start.minute, start.second), Qt::LocalTime);
        const QDateTime shifted = local.addSecs(shift);
        icaltimetype moved = icaltime_null_time();
        moved.year = shifted.date().year();
        moved.month = shifted.date().month();
        moved.day = shifted.date().day();
        moved.hour = shifted.time().hour();
        moved.minute = shifted.time().minute();
        moved.second = shifted.time().second();
        property = icalproperty_new_dtstart(moved);
    }
    replace(m_item, property);
}

void VTodo::setCompleted(bool completed, const QDateTime& now)
{
    // An unchanged state keeps its original completion time. A cancelled item counts as completed,
    // so completing it leaves it cancelled.
    if (completed == this->completed())
        return;
    // Needed for reopening: a COMPLETED left behind would make completed() true whatever the
    // status.
    removeAll(m_item, ICAL_COMPLETED_PROPERTY);
    if (completed) {
        icalcomponent_set_status(m_item, ICAL_STATUS_COMPLETED);
        icalcomponent_add_property(m_item, icalproperty_new_completed(utcTime(now)));
    } else {
        icalcomponent_set_status(m_item, ICAL_STATUS_NEEDSACTION);
        // A percentage left from before, such as 100, would contradict the reopened status.
        removeAll(m_item, ICAL_PERCENTCOMPLETE_PROPERTY);
    }
}

void VTodo::touch(const QDateTime& now)
{
    icalcomponent_set_dtstamp(m_item, utcTime(now));
    replace(m_item, icalproperty_new_lastmodified(utcTime(now)));
    // Raised only where the item has one, 2 to 3 for example; none is added.
    if (icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_SEQUENCE_PROPERTY))
        icalproperty_set_sequence(p, icalproperty_get_sequence(p) + 1);
}

QByteArray VTodo::toText() const
{
    // Writes the whole tree, not just the selected item. This variant returns a buffer the caller
    // must free, so the text is copied first.
    char* text = icalcomponent_as_ical_string_r(m_root.get());
    QByteArray result(text);
    icalmemory_free_buffer(text);
    return result;
}
