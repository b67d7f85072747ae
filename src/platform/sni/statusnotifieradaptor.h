/*
 * Maps the StatusNotifierItem interface onto one SniStatusItem. Property reads go to getters that
 * return fixed values or ask the item, so the adaptor keeps no state of its own. Host calls arrive
 * in the slots and are handed to the item, which in turn emits this class's signals to reach the
 * bus. The introspection text is written by hand, so its names and type signatures have to agree
 * with the properties, slots and signals declared below it.
 */
#pragma once

#include "snitypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QString>

// A forward declaration is enough, since the class holds just a reference; getters that use the
// item are defined in the source file.
class SniStatusItem;

// org.kde.StatusNotifierItem on the item's object: its properties read the item's state, and
// its methods are the host's clicks.
class StatusNotifierAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                ""
                "<interface name=\"org.kde.StatusNotifierItem\">\n"
                "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "  <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "  <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "  <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "  <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "  <property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>\n"
                "  <property name=\"XAyatanaOrderingIndex\" type=\"u\" access=\"read\"/>\n"
                "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
                "  <signal name=\"NewTitle\"/>\n"
                "  <signal name=\"NewIcon\"/>\n"
                "  <signal name=\"NewAttentionIcon\"/>\n"
                "  <signal name=\"NewOverlayIcon\"/>\n"
                "  <signal name=\"NewToolTip\"/>\n"
                "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
                "  <signal name=\"XAyatanaNewLabel\"><arg name=\"label\" type=\"s\"/>"
                "<arg name=\"guide\" type=\"s\"/></signal>\n"
                "</interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ emptyText)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    // The object is the adaptor's parent: it is what gets registered on the bus, and it deletes
    // the adaptor. The item is a separate object and must outlive the adaptor.
    StatusNotifierAdaptor(SniStatusItem& item, QObject* object);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    // The status is fixed, so a host is never told to hide the item while nothing is counting
    // down.
    QString status() const { return QStringLiteral("Active"); }
    // Zero tells the host that no window belongs to the item.
    int windowId() const { return 0; }
    // Shared by the text properties the item has no value for, so that hosts reading them get an
    // empty string, not an error.
    QString emptyText() const { return QString(); }
    QString iconName() const;
    // Returns the images for all sizes; the host picks the one that fits its panel.
    SniPixmaps iconPixmap() const;
    // An empty list still has the declared type a(iiay), which keeps the overlay and attention
    // properties readable.
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    // False lets hosts send Activate for a plain click; true would ask them to open the menu
    // instead.
    bool itemIsMenu() const { return false; }
    // An object path cannot be empty in D-Bus, so a menu that was not exported is given as a
    // placeholder path.
    QDBusObjectPath menu() const;
    QString label() const;
    QString labelGuide() const;
    uint orderingIndex() const { return 0; }

public Q_SLOTS:
    // Only hosts that do not show the exported menu call it: they get the panel.
    void ContextMenu(int x, int y);
    // The one click that is passed on with toggles set to true; the other two pass false.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    // Part of the interface hosts may call, so it has to exist even though it does nothing.
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    // Carries no data: the host reads IconPixmap again, so the item must have its new images ready
    // before emitting.
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    // Label and guide travel together, so the host can set text and width in one step.
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Stays valid because the item owns the object that owns this adaptor.
    SniStatusItem& m_item;
};
