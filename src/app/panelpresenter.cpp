#include "panelpresenter.h"

#include "compositorwatch.h"
#include "countdownclock.h"
#include "logcategories.h"
#include "outsideclickmonitor.h"
#include "screens.h"
#include "store/entrystore.h"
#include "tray/panelcontent.h"
#include "tray/panelplacement.h"
#include "tray/pullgesture.h"
#include "tray/statusitem.h"
#include "tray/trayclickplacement.h"
#include "traybell.h"
#include "weakreminderpanelhandle.h"
#include "windowshape.h"
#include "xcbpointer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cstdio>

namespace {

// How long the press of a click on a tray icon may take to reach us after the tray's own report.
constexpr qint64 trayClickEchoMs = 500;

} // namespace

PanelPresenter::PanelPresenter(TrayBell& bell, EntryStore& store, CountdownClock& countdown,
                               PullGesture& gesture, QObject* parent)
    : QObject(parent), m_bell(bell), m_store(store), m_countdown(countdown), m_gesture(gesture)
{
    connect(&m_panel, &PanelWindow::sizeReported, this, [this](QSizeF size, qint64 generation) {
        if (generation == m_contentGeneration)
            place(size);
    });
}

PanelPresenter::~PanelPresenter() = default;

void PanelPresenter::start()
{
    // The panel's window is configured when the panel first opens (DeferredPanelWindow); whether it
    // is translucent with a shadow or cut to its outline follows the compositor.
    m_panel.setShaper([](QWindow* window, const QRectF& sheet, double radius, bool cut) {
        const QRegion outline = WindowShape::roundedRegion(sheet, radius, window->devicePixelRatio());
        WindowShape::setBounding(window, cut ? outline : QRegion());
        WindowShape::setInput(window, cut ? QRegion() : outline);
    });
    m_compositor = std::make_unique<CompositorWatch>();
    m_panel.setComposited(m_compositor->running());
    connect(m_compositor.get(), &CompositorWatch::runningChanged, this, [this](bool running) {
        m_panel.setComposited(running);
        Q_EMIT compositorChanged(running);
    });
    installOutsideClickMonitor();
}

bool PanelPresenter::compositorRunning() const
{
    return m_compositor && m_compositor->running();
}

void PanelPresenter::trayClicked(QPointF position, bool positionKnown, bool toggles)
{
    // The press on the tray was a click outside the panel and has just closed it.
    const bool justClosed =
        m_closedByOutsideClick.isValid() && m_closedByOutsideClick.elapsed() < trayClickEchoMs;
    if (toggles && (showsMain() || (justClosed && !m_lastActiveTitle))) {
        m_closedByOutsideClick.invalidate();
        m_panel.hide();
        return;
    }
    placeAtClick(position, positionKnown);
    present(std::nullopt);
    m_openedByTrayClick.start();
}

void PanelPresenter::openFromMenu(PanelPage page)
{
    if (!m_bell.bellRect())
        placeAtClick(QPointF(), false);
    present(std::nullopt, page);
    // The click on the menu is one outside the panel, and may be heard after the choice.
    m_openedByTrayClick.start();
}

void PanelPresenter::placeAtClick(QPointF position, bool positionKnown)
{
    QScreen* clickScreen = positionKnown ? QGuiApplication::screenAt(position.toPoint()) : nullptr;
    const bool trusted =
        clickScreen && TrayClickPlacement::isPlausibleClick(position, QRectF(clickScreen->geometry()));
    const std::optional<QPointF> pointer =
        trusted ? std::optional<QPointF>(position) : XcbPointer::knownPosition();
    QScreen* screen = pointer ? QGuiApplication::screenAt(pointer->toPoint()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // With no idea where the click was, the panel hangs where a trayless start puts it.
    const TrayClickPlacement::Placement placement =
        pointer ? TrayClickPlacement::atClick(*pointer, screen->geometry(), screen->availableGeometry())
                : TrayClickPlacement::topCentre(screen->geometry(), screen->availableGeometry());
    m_gesture.setPlacement(screen->geometry(), placement.anchor, placement.direction);
}

void PanelPresenter::installOutsideClickMonitor()
{
    auto ownWindows = [this] {
        QList<std::uint32_t> windows;
        if (StatusItem* status = m_bell.status(); status && status->nativeWindow())
            windows.append(static_cast<std::uint32_t>(status->nativeWindow()));
        if (QWindow* panel = m_panel.surface())
            windows.append(static_cast<std::uint32_t>(panel->winId()));
        return windows;
    };
    m_outsideClickMonitor = std::make_unique<OutsideClickMonitor>(ownWindows);
    const WeakReminderPanelHandle handle{&m_panel};
    connect(m_outsideClickMonitor.get(), &OutsideClickMonitor::outsideClick, this, [this] {
        const bool echo = m_openedByTrayClick.isValid() && m_openedByTrayClick.elapsed() < trayClickEchoMs;
        if (m_panel.isVisible() && !echo)
            m_closedByOutsideClick.start();
    });
    connect(m_outsideClickMonitor.get(), &OutsideClickMonitor::outsideClick, this, [this, handle] {
        // The click on a tray icon that opened the panel may be heard after the tray told us.
        if (m_openedByTrayClick.isValid() && m_openedByTrayClick.elapsed() < trayClickEchoMs)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handle] {
                if (PanelWindow* panel = handle.panel.data())
                    panel->hide();
            },
            Qt::QueuedConnection);
    });
}

void PanelPresenter::present(const std::optional<Entry>& entry, PanelPage page)
{
    m_lastActiveTitle = entry.has_value();
    if (!m_content) {
        qCWarning(lcApp, "the panel has no views to show.");
        return;
    }
    if (!m_panel.prepare())
        return;
    PanelContent& content = *m_content;
    QQmlEngine& engine = m_panel.engine();
    QPointer<PanelPresenter> self(this);
    QQuickItem* item = nullptr;
    if (entry) {
        item = content.makeQuickTitle(engine, *entry,
                                      [self, made = *entry](const std::optional<QString>& title) {
                                          if (self)
                                              self->finish(made, title);
                                      });
    } else {
        item = content.makePanel(
            engine,
            [self](QPointF position) {
                // A press on the main panel's handle.
                if (self)
                    self->m_gesture.beginPull(true, position);
            },
            page);
    }
    host(item);
}

void PanelPresenter::host(QQuickItem* content)
{
    const qint64 generation = ++m_contentGeneration;
    if (!m_gesture.display() || !m_gesture.anchor() || (hungAtTopCentre() && m_bell.bellRect())) {
        // Opened before any press (a click on an alert, --panel): hang it from the bell.
        if (!hangFromBell() && !hangAtTopCentre()) {
            m_panel.discard(content);
            return;
        }
    }
    if (!content) {
        qCWarning(lcApp, "the panel's view could not be made.");
        return;
    }
    m_panel.setContent(content, generation);
    place(m_panel.fittingSize());
    m_panel.show();
}

bool PanelPresenter::hangFromBell()
{
    const std::optional<QRectF> bell = m_bell.bellRect();
    const std::optional<QRectF> screen = bell ? Screens::containing(bell->center()) : std::nullopt;
    if (!screen)
        return false;
    const QRectF bar = m_bell.barRect().value_or(*bell);
    const PullDirection direction = Pull::directionFor(bar, *screen);
    m_gesture.setPlacement(*screen, PanelPlacement::anchorFor(bell->center(), bell, bar, direction),
                           direction);
    return true;
}

bool PanelPresenter::hangAtTopCentre()
{
    // No bell to hang from (no tray, or one that has not said where it is yet): the top centre,
    // until the bell is known.
    QScreen* shown = QGuiApplication::screenAt(QCursor::pos());
    if (!shown)
        shown = QGuiApplication::primaryScreen();
    if (!shown)
        return false;
    const TrayClickPlacement::Placement top =
        TrayClickPlacement::topCentre(shown->geometry(), shown->availableGeometry());
    m_gesture.setPlacement(shown->geometry(), top.anchor, top.direction);
    m_topCentre = top.anchor;
    return true;
}

bool PanelPresenter::hungAtTopCentre() const
{
    // A pull or a tray click since has placed the panel anew.
    return m_topCentre && m_gesture.anchor() == m_topCentre;
}

void PanelPresenter::bellMoved()
{
    // A panel hung at the top centre before the tray took the bell moves under it.
    if (hungAtTopCentre() && m_panel.isVisible() && !m_gesture.inProgress() && hangFromBell())
        place(m_panel.fittingSize());
}

void PanelPresenter::place(QSizeF size)
{
    if (const std::optional<QRectF> frame =
            PanelPlacement::frame(bounds(), m_gesture.anchor(), size, m_gesture.direction()))
        m_panel.setFrame(*frame);
}

std::optional<QRectF> PanelPresenter::bounds() const
{
    const std::optional<QRectF> display = m_gesture.display();
    if (!display)
        return std::nullopt;
    // The work area leaves out what panels and docks reserve (_NET_WORKAREA on X11).
    if (QScreen* screen = Screens::withFrame(*display)) {
        const QRectF work = QRectF(screen->availableGeometry()).intersected(*display);
        if (!work.isEmpty())
            return work;
    }
    return display;
}

void PanelPresenter::toggle()
{
    if (m_panel.isVisible())
        m_panel.hide();
    else
        present(std::nullopt);
}

void PanelPresenter::finish(const Entry& entry, const std::optional<QString>& title)
{
    if (title)
        m_store.rename(entry.id, *title);
    else
        m_store.remove({entry.id});
    m_countdown.refresh();
    m_panel.hide();
}
