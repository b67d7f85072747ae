#pragma once

#include "changethrottle.h"
#include "snitypes.h"
#include "tray/statusitem.h"

#include <QDBusConnection>
#include <memory>

class DBusMenuExporter;
class LabelBesideIcon;
class SniWatcher;
class StatusNotifierAdaptor;

// The bell as an org.kde.StatusNotifierItem: the host draws the icon images we send and reports
// clicks, never a drag, so a pull starts from the panel. Registers with the watcher, and again
// each time a watcher starts. Where the host writes the label beside the icon, the icon is the
// plain bell: a countdown drawn into it as well would be a few pixels tall. Sends a change signal only when
// its value changed, at most one of each kind a second; nothing at all while nothing changes.
class SniStatusItem : public StatusItem
{
    Q_OBJECT
public:
    static inline const QString objectPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString itemId = QStringLiteral("brisvale-reminder");
    // Icon sizes, in pixels, that hosts pick from: small panels up to scale 2 and more.
    static constexpr int iconSizes[] = {16, 22, 24, 32, 44, 48, 64};

    explicit SniStatusItem(const QDBusConnection& bus, QObject* parent = nullptr);
    ~SniStatusItem() override;

    bool hasButton() const override;
    std::optional<QRectF> screenRect() const override { return std::nullopt; }
    std::optional<QRectF> barRect() const override { return std::nullopt; }
    void showCountdown(const std::optional<QString>& label) override;
    void setToolTip(const QString& text) override;
    void setTrackingPress(bool) override {}
    quintptr nativeWindow() const override { return 0; }
    bool canBePulled() const override { return false; }
    void setMenu(const TrayMenu& menu) override;

    QString serviceName() const { return m_serviceName; }
    bool registered() const { return m_registered; }

    // What the adaptor answers.
    QString title() const { return QStringLiteral("Brisvale Reminder"); }
    QString label() const { return m_label.value_or(QString()); }
    QString labelGuide() const;
    const SniPixmaps& pixmaps() const { return m_pixmaps; }
    SniToolTip toolTip() const;
    // The exported menu's object, or /NO_DBUSMENU when it could not be offered.
    QString menuPath() const;
    // Whether the host shows the label beside the icon, so the icon leaves the countdown out.
    bool labelBesideIcon() const;

    // The host's clicks, in the server's pixels; (0, 0) when the host does not say where.
    void hostActivated(int x, int y, bool toggles);

private:
    void registerWithWatcher();
    void setRegistered(bool registered);
    void announceIcon();
    void announceToolTip();
    void announceLabel();
    void paintIcons();
    std::optional<QString> iconLabel() const;

    QDBusConnection m_bus;
    QString m_serviceName;
    std::unique_ptr<QObject> m_exported;
    StatusNotifierAdaptor* m_adaptor = nullptr;
    std::unique_ptr<DBusMenuExporter> m_menu;
    bool m_menuExported = false;
    SniWatcher* m_watcher = nullptr;
    LabelBesideIcon* m_labelBeside = nullptr;
    bool m_registered = false;
    bool m_hasButton = false;

    std::optional<QString> m_label;
    QString m_hint;
    SniPixmaps m_pixmaps;
    // What the icons were painted with: the countdown, or nothing for the plain bell.
    std::optional<QString> m_paintedLabel;

    // What the host was last told, so that an unchanged value sends nothing.
    std::optional<QString> m_announcedIconLabel;
    bool m_iconAnnounced = false;
    SniToolTip m_announcedToolTip;
    QString m_announcedLabel;
    ChangeThrottle m_iconThrottle{1000};
    ChangeThrottle m_toolTipThrottle{1000};
    ChangeThrottle m_labelThrottle{1000};
};
