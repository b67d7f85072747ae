/*
 * Turns each D-Bus call on the menu into a question to the exporter, which holds the menu and its
 * revision. Calls about a single item answer an unknown id with an error through the exporter's
 * refuse(), while the group calls skip such ids or return them in a list.
 */
#include "dbusmenuadaptor.h"

#include "dbusmenuexporter.h"

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter& exporter)
    : QDBusAbstractAdaptor(&exporter), m_exporter(exporter)
{
    // The exporter sends the change signals itself.
    setAutoRelaySignals(false);
}

QString DBusMenuAdaptor::textDirection() const
{
    return m_exporter.menu().rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout)
{
    // For an unknown parentId the layout stays as it came in, and the error takes the place of the
    // normal reply.
    if (const std::optional<DBusMenuLayoutItem> found =
            m_exporter.layout(parentId, recursionDepth, propertyNames))
        layout = *found;
    else
        m_exporter.refuse(QStringLiteral("The menu has no item %1.").arg(parentId));
    return m_exporter.revision();
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames)
{
    // Ids the menu does not have are left out, as the protocol asks.
    DBusMenuItemPropertiesList result;
    for (const int id : ids) {
        if (const std::optional<QVariantMap> properties = m_exporter.properties(id, propertyNames))
            result.append({id, *properties});
    }
    return result;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name)
{
    const std::optional<QVariantMap> properties = m_exporter.properties(id, {name});
    // An unknown id and a property the item lacks, such as the label of a separator, are refused
    // alike.
    if (!properties || !properties->contains(name)) {
        m_exporter.refuse(QStringLiteral("The menu's item %1 has no property %2.").arg(id).arg(name));
        return QDBusVariant(QString());
    }
    return QDBusVariant(properties->value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (!m_exporter.event(id, eventId))
        m_exporter.refuse(QStringLiteral("The menu has no item %1.").arg(id));
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events)
{
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        // An unknown id does not stop the loop, so the events after it are still delivered.
        if (!m_exporter.event(event.id, event.eventId))
            idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int id)
{
    return m_exporter.aboutToShow(id);
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    QList<int> updatesNeeded;
    for (const int id : ids) {
        // aboutToShow() gives false for unknown ids too, so they are sorted out first. Id 0 is the
        // menu itself and skips the lookup. Asking about it can replace the menu, so ids later in
        // the list are looked up in the new one.
        if (id != 0 && !m_exporter.menu().find(id))
            idErrors.append(id);
        else if (m_exporter.aboutToShow(id))
            updatesNeeded.append(id);
    }
    return updatesNeeded;
}
