/*
 * Declares what a menu host sees on the bus: the interface description, four read-only properties,
 * the calls and the signals. QtDBus finds a slot by its name and parameter types, so the
 * declarations and the XML have to agree, and a change to one needs the same change in the other.
 * The adaptor keeps no menu state of its own: calls go to the exporter, and the exporter emits the
 * change signals on this object.
 */
#pragma once

#include "dbusmenutypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QStringList>

class DBusMenuExporter;

// com.canonical.dbusmenu on the menu's object: its methods read the exporter's menu and pass
// the host's events on.
class DBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                ""
                "<interface name=\"com.canonical.dbusmenu\">\n"
                "  <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                "  <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                "  <method name=\"GetLayout\">\n"
                "    <arg type=\"i\" name=\"parentId\" direction=\"in\"/>\n"
                "    <arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>\n"
                "    <arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>\n"
                "    <arg type=\"u\" name=\"revision\" direction=\"out\"/>\n"
                "    <arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <method name=\"GetGroupProperties\">\n"
                "    <arg type=\"ai\" name=\"ids\" direction=\"in\"/>\n"
                "    <arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>\n"
                "    <arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <method name=\"GetProperty\">\n"
                "    <arg type=\"i\" name=\"id\" direction=\"in\"/>\n"
                "    <arg type=\"s\" name=\"name\" direction=\"in\"/>\n"
                "    <arg type=\"v\" name=\"value\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <method name=\"Event\">\n"
                "    <arg type=\"i\" name=\"id\" direction=\"in\"/>\n"
                "    <arg type=\"s\" name=\"eventId\" direction=\"in\"/>\n"
                "    <arg type=\"v\" name=\"data\" direction=\"in\"/>\n"
                "    <arg type=\"u\" name=\"timestamp\" direction=\"in\"/>\n"
                "  </method>\n"
                "  <method name=\"EventGroup\">\n"
                "    <arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>\n"
                "    <arg type=\"ai\" name=\"idErrors\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <method name=\"AboutToShow\">\n"
                "    <arg type=\"i\" name=\"id\" direction=\"in\"/>\n"
                "    <arg type=\"b\" name=\"needUpdate\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <method name=\"AboutToShowGroup\">\n"
                "    <arg type=\"ai\" name=\"ids\" direction=\"in\"/>\n"
                "    <arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>\n"
                "    <arg type=\"ai\" name=\"idErrors\" direction=\"out\"/>\n"
                "  </method>\n"
                "  <signal name=\"ItemsPropertiesUpdated\">\n"
                "    <arg type=\"a(ia{sv})\" name=\"updatedProps\" direction=\"out\"/>\n"
                "    <arg type=\"a(ias)\" name=\"removedProps\" direction=\"out\"/>\n"
                "  </signal>\n"
                "  <signal name=\"LayoutUpdated\">\n"
                "    <arg type=\"u\" name=\"revision\" direction=\"out\"/>\n"
                "    <arg type=\"i\" name=\"parent\" direction=\"out\"/>\n"
                "  </signal>\n"
                "  <signal name=\"ItemActivationRequested\">\n"
                "    <arg type=\"i\" name=\"id\" direction=\"out\"/>\n"
                "    <arg type=\"u\" name=\"timestamp\" direction=\"out\"/>\n"
                "  </signal>\n"
                "</interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The exporter becomes the QObject parent, which is how QtDBus finds the adaptor when the
    // exporter is registered on a bus, and which also deletes it.
    explicit DBusMenuAdaptor(DBusMenuExporter& exporter);

    // The version of the dbusmenu protocol reported to hosts, not a version of the menu's content;
    // that is the revision.
    uint version() const { return 3; }
    // Taken from the current menu at each read. A change of direction reaches hosts as
    // LayoutUpdated.
    QString textDirection() const;
    // Constant, so the menu never asks the host to draw attention to it.
    QString status() const { return QStringLiteral("normal"); }
    // Empty, as the items carry no icon properties that a host would have to look up.
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // The return value is the first out argument, revision, and the non-const reference is the
    // second, layout. QtDBus relies on this order: out parameters come after all inputs.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout);
    // An empty propertyNames asks for all properties of each item. The result can be shorter than
    // ids, so a host has to match by the id in each record, not by position.
    DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    // The data and the timestamp belong to the signature but do not affect how the event is
    // handled.
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    // Returns the ids that were not found, in the order of the events; an unknown id sent twice is
    // listed twice.
    QList<int> EventGroup(const DBusMenuEventList& events);
    // True tells the host to fetch the layout again before it shows the menu. Only id 0 can give
    // true, since the items have no submenus.
    bool AboutToShow(int id);
    // Returns the ids that need an update and fills idErrors with the unknown ones. An id that is
    // known and unchanged is in neither list.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    // Sent when the same lines remain but their contents differ. The revision stays as it was, and
    // removedProps is sent empty.
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList& updatedProps,
                                const DBusMenuItemKeysList& removedProps);
    // Sent with the raised revision and parent 0, so the host reads the whole menu again.
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // A reference is enough: the exporter is the parent and so outlives the adaptor.
    DBusMenuExporter& m_exporter;
};
