/*
 * Offers the bell on the session bus and keeps the host's picture of it current. New values are
 * stored first, the icons are repainted where needed, and a throttle then leads to an announce
 * method, which compares with what was last told before it signals through the adaptor; the host
 * reads the values back through that adaptor. Separately, a starting watcher triggers
 * registration, and its reply together with the host's presence decides hasButton() and
 * dockedChanged.
 */
#include "snistatusitem.h"

#include "dbusmenuexporter.h"
#include "labelbesideicon.h"
#include "logcategories.h"
#include "sniwatcher.h"
#include "statusnotifieradaptor.h"
#include "trayview/bellpainter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> itemsMade{0};

} // namespace

SniStatusItem::SniStatusItem(const QDBusConnection& bus, QObject* parent) : StatusItem(parent), m_bus(bus)
{
    SniTypes::registerMetaTypes();
    // The process id and the counter keep names apart, also for several items in one process: the
    // first item of process 4242 ends in -4242-1.
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++itemsMade);
    // The adaptor hangs on a bare object of its own, which owns it and is what gets registered on
    // the bus.
    m_exported = std::make_unique<QObject>();
    m_adaptor = new StatusNotifierAdaptor(*this, m_exported.get());
    m_menu = std::make_unique<DBusMenuExporter>();
    connect(m_menu.get(), &DBusMenuExporter::chosen, this, &StatusItem::menuChosen);
    connect(m_menu.get(), &DBusMenuExporter::aboutToShowRequested, this, &StatusItem::menuAboutToShow);
    // Runs before the throttles are connected, so it paints the first images without announcing
    // them. The next two lines record this starting state as already told.
    showCountdown(std::nullopt);
    m_announcedToolTip = toolTip();
    m_iconAnnounced = true;

    connect(&m_iconThrottle, &ChangeThrottle::fire, this, &SniStatusItem::announceIcon);
    connect(&m_toolTipThrottle, &ChangeThrottle::fire, this, &SniStatusItem::announceToolTip);
    connect(&m_labelThrottle, &ChangeThrottle::fire, this, &SniStatusItem::announceLabel);

    // Returning here or below leaves m_watcher null, so the item never registers and hasButton()
    // stays false.
    if (!m_bus.isConnected()) {
        qCWarning(lcTray, "no session bus, so no StatusNotifierItem can be shown.");
        return;
    }
    // Without its menu the item still works: hosts then call ContextMenu.
    m_menuExported =
        m_bus.registerObject(DBusMenuExporter::objectPath, m_menu.get(), QDBusConnection::ExportAdaptors);
    // The object goes up before the name, so whoever sees the name appear can already reach the
    // object.
    if (!m_bus.registerObject(objectPath, m_exported.get(), QDBusConnection::ExportAdaptors) ||
        !m_bus.registerService(m_serviceName)) {
        qCWarning(lcTray, "could not offer %s on the session bus.", qPrintable(m_serviceName));
        return;
    }
    m_labelBeside = new LabelBesideIcon(m_bus, this);
    connect(m_labelBeside, &LabelBesideIcon::shownChanged, this, [this] {
        // Painting comes first because announceIcon compares m_paintedLabel, which paintIcons
        // updates.
        paintIcons();
        m_iconThrottle.changed();
    });
    m_watcher = new SniWatcher(m_bus, this);
    connect(m_watcher, &SniWatcher::watcherStarted, this, &SniStatusItem::registerWithWatcher);
    connect(m_watcher, &SniWatcher::changed, this, [this] {
        if (!m_watcher->watcherPresent())
            setRegistered(false);
        else
            setRegistered(m_registered);
    });
}

SniStatusItem::~SniStatusItem()
{
    if (m_bus.isConnected()) {
        // Leaving the name is what tells the watcher the item is gone.
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(objectPath);
        if (m_menuExported)
            m_bus.unregisterObject(DBusMenuExporter::objectPath);
    }
}

bool SniStatusItem::hasButton() const
{
    return m_hasButton;
}

void SniStatusItem::setMenu(const TrayMenu& menu)
{
    m_menu->setMenu(menu);
}

QString SniStatusItem::menuPath() const
{
    return m_menuExported ? DBusMenuExporter::objectPath : QStringLiteral("/NO_DBUSMENU");
}

void SniStatusItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(SniWatcher::service, SniWatcher::path,
                                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (reply.isError())
            qCWarning(lcTray, "the StatusNotifierWatcher refused the bell: %s",
                      qPrintable(reply.error().message()));
        setRegistered(!reply.isError());
    });
}

// A button needs both an accepted registration and a host: registered with a watcher that has no
// host yet, the item still counts as undocked until changed arrives.
void SniStatusItem::setRegistered(bool registered)
{
    m_registered = registered;
    const bool button = m_registered && m_watcher && m_watcher->hostPresent();
    if (button == m_hasButton)
        return;
    m_hasButton = button;
    Q_EMIT dockedChanged(button);
}

QString SniStatusItem::labelGuide() const
{
    // The widest text of the same shape, so the host keeps the width steady while it counts.
    QString guide = label();
    // Digits alone are replaced, so "4:07" gives "8:88" and the separators keep their place.
    for (QChar& c : guide) {
        if (c.isDigit())
            c = QLatin1Char('8');
    }
    return guide;
}

SniToolTip SniStatusItem::toolTip() const
{
    SniToolTip tip;
    tip.title = title();
    tip.description = m_label ? *m_label + QLatin1Char('\n') + m_hint : m_hint;
    return tip;
}

void SniStatusItem::showCountdown(const std::optional<QString>& label)
{
    // The empty check lets the constructor's first call through: its nullopt equals the initial
    // m_label, and no icons would be painted otherwise.
    if (label == m_label && !m_pixmaps.isEmpty())
        return;
    m_label = label;
    paintIcons();
    m_iconThrottle.changed();
    m_toolTipThrottle.changed();
    m_labelThrottle.changed();
}

bool SniStatusItem::labelBesideIcon() const
{
    // Null while the constructor paints and when the bus setup failed; the countdown then belongs
    // in the icon.
    return m_labelBeside && m_labelBeside->shown();
}

std::optional<QString> SniStatusItem::iconLabel() const
{
    return labelBesideIcon() ? std::nullopt : m_label;
}

void SniStatusItem::paintIcons()
{
    const std::optional<QString> label = iconLabel();
    // Where the label stands beside the icon, iconLabel() stays nullopt as the countdown runs, so
    // the plain images are kept and not drawn again.
    if (!m_pixmaps.isEmpty() && label == m_paintedLabel)
        return;
    m_paintedLabel = label;
    m_pixmaps.clear();
    for (const int size : iconSizes)
        m_pixmaps.append(SniPixmap::fromImage(BellPainter::trayIcon(size, label)));
}

void SniStatusItem::setToolTip(const QString& text)
{
    m_hint = text;
    m_toolTipThrottle.changed();
}

void SniStatusItem::announceIcon()
{
    // Compares what was painted, not m_label, so a countdown shown beside the icon causes no
    // NewIcon. The flag tells a plain bell already announced from nothing announced, as both have
    // nullopt here.
    if (m_iconAnnounced && m_announcedIconLabel == m_paintedLabel)
        return;
    m_iconAnnounced = true;
    m_announcedIconLabel = m_paintedLabel;
    Q_EMIT m_adaptor->NewIcon();
}

void SniStatusItem::announceToolTip()
{
    const SniToolTip now = toolTip();
    // A text that changed and changed back before the throttle fired sends nothing.
    if (now == m_announcedToolTip)
        return;
    m_announcedToolTip = now;
    Q_EMIT m_adaptor->NewToolTip();
}

void SniStatusItem::announceLabel()
{
    // No countdown and an empty label are the same value here; ending a countdown sends an empty
    // label.
    if (label() == m_announcedLabel)
        return;
    m_announcedLabel = label();
    Q_EMIT m_adaptor->XAyatanaNewLabel(label(), labelGuide());
}

void SniStatusItem::hostActivated(int x, int y, bool toggles)
{
    // The second argument says whether the position is real: (0, 5) counts as one, (0, 0) does
    // not.
    Q_EMIT clicked(QPointF(x, y), x != 0 || y != 0, toggles);
}
