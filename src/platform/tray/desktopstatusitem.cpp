/*
 * Holds at most one real tray item and stands in for it, so the rest of the program keeps a single
 * StatusItem while the tray behind it changes. A fixed mode creates its item in the constructor;
 * the automatic mode watches both kinds of tray and chooses again after changes have settled.
 * Label, tooltip and menu are remembered here and replayed into each new item, whose signals are
 * then forwarded.
 */
#include "desktopstatusitem.h"

#include "snistatusitem.h"
#include "sniwatcher.h"
#include "xcbpointer.h"
#include "xembedstatusitem.h"
#include "xembedtraywatch.h"

#include <QDBusConnection>

namespace {
constexpr int settleMs = 300;
} // namespace

DesktopStatusItem::DesktopStatusItem(TrayChoice::Mode mode, QObject* parent)
    : StatusItem(parent), m_mode(mode)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &DesktopStatusItem::choose);
    // The fixed modes return before any watch is made, so both watch pointers stay null and
    // nothing triggers a new choice.
    switch (mode) {
    case TrayChoice::Mode::XEmbed:
        use(TrayChoice::Kind::XEmbed);
        return;
    case TrayChoice::Mode::Sni:
        use(TrayChoice::Kind::Sni);
        return;
    case TrayChoice::Mode::Auto:
        break;
    }
    m_trayWatch = new XEmbedTrayWatch(this);
    m_sniWatcher = new SniWatcher(QDBusConnection::sessionBus(), this);
    // Starting a running timer restarts it: changes at 0 and 200 ms lead to one choice at 500 ms.
    connect(m_trayWatch, &XEmbedTrayWatch::changed, &m_settle, qOverload<>(&QTimer::start));
    connect(m_sniWatcher, &SniWatcher::changed, &m_settle, qOverload<>(&QTimer::start));
    // A real tray is there at once: no need to wait for the bus.
    if (m_trayWatch->trayPresent() && !m_trayWatch->trayTakesNoDrag())
        choose();
}

DesktopStatusItem::~DesktopStatusItem() = default;

void DesktopStatusItem::choose()
{
    TrayChoice::Desktop desktop;
    desktop.xembedTray = m_trayWatch && m_trayWatch->trayPresent();
    desktop.xembedTrayTakesNoDrag = m_trayWatch && m_trayWatch->trayTakesNoDrag();
    desktop.sniHost = m_sniWatcher && m_sniWatcher->hostPresent();
    use(TrayChoice::choose(m_mode, desktop));
}

// Repeating the present choice keeps the item, so the bell does not flicker out of the tray.
void DesktopStatusItem::use(TrayChoice::Kind kind)
{
    if (kind == m_kind && (m_item || kind == TrayChoice::Kind::None))
        return;
    // Both are read before the old item goes, to be compared with the new state at the end.
    const bool wasDocked = hasButton();
    const bool wasPullable = canBePulled();
    // The old item is destroyed first, so two bells never stand side by side.
    m_item.reset();
    m_kind = kind;
    if (kind == TrayChoice::Kind::XEmbed)
        m_item = std::make_unique<XEmbedStatusItem>();
    else if (kind == TrayChoice::Kind::Sni)
        m_item = std::make_unique<SniStatusItem>(QDBusConnection::sessionBus());
    if (m_item) {
        // State is replayed before the signals are connected, so nothing emitted during the setup
        // is passed on; the comparisons below report the net result.
        StatusItem* item = m_item.get();
        item->setToolTip(m_toolTip);
        item->showCountdown(m_label);
        item->setMenu(m_menu);
        connect(item, &StatusItem::pressed, this, &StatusItem::pressed);
        connect(item, &StatusItem::dragged, this, &StatusItem::dragged);
        connect(item, &StatusItem::released, this, &StatusItem::released);
        connect(item, &StatusItem::escapePressed, this, &StatusItem::escapePressed);
        connect(item, &StatusItem::dockedChanged, this, &StatusItem::dockedChanged);
        connect(item, &StatusItem::menuChosen, this, &StatusItem::menuChosen);
        connect(item, &StatusItem::menuAboutToShow, this, &StatusItem::menuAboutToShow);
        connect(item, &StatusItem::clicked, this, [this](QPointF position, bool known, bool toggles) {
            // Hosts give the server's pixels.
            Q_EMIT clicked(known ? XcbPointer::toLogical(position) : position, known, toggles);
        });
    }
    // Changing from no tray to an SNI item turns pulling from true to false and is reported. An
    // SNI item starts undocked, so replacing a docked item with one reports false here, and true
    // follows through the forwarded signal once it is registered.
    if (wasPullable != canBePulled())
        Q_EMIT pullableChanged(canBePulled());
    if (wasDocked != hasButton())
        Q_EMIT dockedChanged(hasButton());
}

std::optional<QRectF> DesktopStatusItem::screenRect() const
{
    return m_item ? m_item->screenRect() : std::nullopt;
}

std::optional<QRectF> DesktopStatusItem::barRect() const
{
    return m_item ? m_item->barRect() : std::nullopt;
}

void DesktopStatusItem::showCountdown(const std::optional<QString>& label)
{
    // Kept even when there is no item, for the next one that use() makes.
    m_label = label;
    if (m_item)
        m_item->showCountdown(label);
}

void DesktopStatusItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_item)
        m_item->setToolTip(text);
}

// Not remembered, unlike the label: tracking belongs to a press on the current item, and a
// replacement starts without it.
void DesktopStatusItem::setTrackingPress(bool tracking)
{
    if (m_item)
        m_item->setTrackingPress(tracking);
}

void DesktopStatusItem::setMenu(const TrayMenu& menu)
{
    m_menu = menu;
    if (m_item)
        m_item->setMenu(menu);
}
