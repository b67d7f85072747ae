/*
 * Keeps the current menu and answers for it as a tree of two levels: a root with id 0 and the
 * entries below it. setMenu() compares the new menu with the old and tells hosts either to fetch
 * the layout again or which entries changed. In the other direction, a host's click becomes the
 * chosen signal, and its notice that the menu is about to show gives the owner a chance to call
 * setMenu() first.
 */
#include "dbusmenuexporter.h"

#include "dbusmenuadaptor.h"

#include <QDBusError>

namespace {

// dbusmenu takes an underscore as the mark of an access key; ours are plain text.
QString plainLabel(const QString& text)
{
    // A label such as "a_b" goes out as "a__b", which the host shows with one underscore.
    QString label = text;
    return label.replace(QLatin1Char('_'), QStringLiteral("__"));
}

// Builds every property the entry has, then keeps those asked for. An empty list of names means
// all, and names the entry lacks are dropped without an error.
QVariantMap entryProperties(const TrayMenuEntry& entry, const QStringList& names)
{
    QVariantMap all;
    if (entry.separator) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), plainLabel(entry.label));
        all.insert(QStringLiteral("enabled"), entry.enabled);
    }
    if (names.isEmpty())
        return all;
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name))
            asked.insert(name, all.value(name));
    }
    return asked;
}

// Marks the root as having a submenu; other names asked for give an empty map, not a failure.
QVariantMap rootProperties(const QStringList& names)
{
    if (!names.isEmpty() && !names.contains(QStringLiteral("children-display")))
        return {};
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

// Compares ids and separators by position, so a reordering counts as different lines but a new
// label or enabled state does not.
bool sameLines(const TrayMenu& a, const TrayMenu& b)
{
    if (a.entries.size() != b.entries.size())
        return false;
    for (qsizetype i = 0; i < a.entries.size(); ++i) {
        if (a.entries.at(i).id != b.entries.at(i).id ||
            a.entries.at(i).separator != b.entries.at(i).separator)
            return false;
    }
    return true;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent)
{
    // Comes before the adaptor, whose signatures use these types.
    DBusMenuTypes::registerMetaTypes();
    m_adaptor = new DBusMenuAdaptor(*this);
}

void DBusMenuExporter::setMenu(const TrayMenu& menu)
{
    if (menu == m_menu)
        return;
    const TrayMenu before = m_menu;
    m_menu = menu;
    // The direction is a property of the whole menu and not of an item, so a change of it also
    // goes out as a new layout. From revision 1, an added entry gives revision 2, while a renamed
    // one leaves it at 1.
    if (!sameLines(before, menu) || before.rightToLeft != menu.rightToLeft) {
        ++m_revision;
        Q_EMIT m_adaptor->LayoutUpdated(m_revision, 0);
        return;
    }
    DBusMenuItemPropertiesList changed;
    for (qsizetype i = 0; i < menu.entries.size(); ++i) {
        // The index is valid in both menus and means the same id, because sameLines() held.
        if (!(menu.entries.at(i) == before.entries.at(i)))
            changed.append({menu.entries.at(i).id, entryProperties(menu.entries.at(i), {})});
    }
    Q_EMIT m_adaptor->ItemsPropertiesUpdated(changed, {});
}

std::optional<DBusMenuLayoutItem> DBusMenuExporter::layout(int parentId, int depth,
                                                           const QStringList& names) const
{
    if (parentId != 0) {
        const TrayMenuEntry* entry = m_menu.find(parentId);
        if (!entry)
            return std::nullopt;
        // Entries have no children, so the depth makes no difference here.
        return DBusMenuLayoutItem{entry->id, entryProperties(*entry, names), {}};
    }
    DBusMenuLayoutItem root{0, rootProperties(names), {}};
    // A depth of 0 asks for the menu alone, -1 for everything below it.
    if (depth != 0) {
        for (const TrayMenuEntry& entry : m_menu.entries)
            root.children.append({entry.id, entryProperties(entry, names), {}});
    }
    return root;
}

std::optional<QVariantMap> DBusMenuExporter::properties(int id, const QStringList& names) const
{
    if (id == 0)
        return rootProperties(names);
    const TrayMenuEntry* entry = m_menu.find(id);
    if (!entry)
        return std::nullopt;
    return entryProperties(*entry, names);
}

bool DBusMenuExporter::event(int id, const QString& eventId)
{
    if (id == 0)
        return true;
    const TrayMenuEntry* entry = m_menu.find(id);
    if (!entry)
        return false;
    // Other events, and clicks on a disabled entry or a separator, are accepted without effect;
    // false is kept for unknown ids.
    if (eventId == u"clicked" && entry->enabled && !entry->separator) {
        // After the host has its answer: the choice may close the app or open windows.
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT chosen(id); }, Qt::QueuedConnection);
    }
    return true;
}

void DBusMenuExporter::refuse(const QString& why)
{
    // Without a D-Bus call being served there is nobody to answer, and the refusal does nothing.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, why);
}

bool DBusMenuExporter::aboutToShow(int id)
{
    if (id != 0)
        return false;
    // A copy, since a slot may call setMenu() during the signal. Only slots that run directly are
    // seen by the comparison; a queued one would come too late.
    const TrayMenu before = m_menu;
    Q_EMIT aboutToShowRequested();
    return !(before == m_menu);
}
