#include "traycontroller.h"

#include "compositorwatch.h"
#include "desktopstatusitem.h"
#include "l10n/l10n.h"
#include "outsideclickmonitor.h"
#include "reminderupdates.h"
#include "store/clock.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"
#include "tray/panelcontent.h"
#include "tray/panelplacement.h"
#include "tray/statusitem.h"
#include "tray/trayclickplacement.h"
#include "traylessnotice.h"
#include "trayview/ropeoverlay.h"
#include "weakreminderpanelhandle.h"
#include "windowshape.h"
#include "xcbpointer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace {

// How long the press of a click on a tray icon may take to reach us after the tray's own report.
constexpr qint64 trayClickEchoMs = 500;

QScreen* screenWithFrame(const QRectF& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (QRectF(screen->geometry()) == frame)
            return screen;
    }
    return QGuiApplication::screenAt(frame.center().toPoint());
}

} // namespace

TrayController::TrayController(UserDefaults& defaults, NotificationCenter& center, L10n& l10n,
                               const Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_l10n(l10n), m_time(clock),
      m_store(defaults, center, l10n, clock), m_responses(m_store, clock), m_durationTexts(l10n, clock),
      m_gesture(*this, m_store, m_durationTexts, clock)
{
    m_responses.setRefreshStatus([this] { refreshCountdownLabel(); });
    m_responses.setOpenPanel([this] { Q_EMIT panelRequested(); });
    m_clock.setInterval(1000);
    m_clock.setTimerType(Qt::CoarseTimer);
    connect(&m_clock, &QTimer::timeout, this, &TrayController::refreshCountdownLabel);
    m_pointerTimer.setInterval(PullGesture::sampleIntervalMs);
    m_pointerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pointerTimer, &QTimer::timeout, this, &TrayController::samplePointer);
    connect(&m_panel, &AnchoredPanel::sizeReported, this, [this](QSizeF size, qint64 generation) {
        if (generation == m_contentGeneration)
            placePanel(size);
    });
}

TrayController::~TrayController() = default;

void TrayController::start()
{
    // Text fields take Ctrl+X, C, V and A themselves: no application menu is needed for them.
    if (m_updates)
        m_updates->start();
    installStatusItem();
    // The panel's window is configured when the panel first opens (AnchoredPanel); whether it
    // is translucent with a shadow or cut to its outline follows the compositor.
    m_panel.setEventFilter(this);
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
    // Presses reach us from the bell's own window (installStatusItem) and the panel's (eventFilter).
    m_notificationBridge.setOwner(this, [this](const QString& entryIdText, const QString& actionIdentifier) {
        handleNotificationAction(entryIdText, actionIdentifier);
    });
    m_store.center().setResponseHandler(&m_notificationBridge);
    applyLanguage();
    connect(&m_l10n, &L10n::languageChanged, this, &TrayController::applyLanguage);
    prepareReminderServices();
    refreshCountdownLabel();
    // The clock sleeps while nothing counts down and wakes when an entry becomes active.
    connect(&m_store, &EntryStore::itemsChanged, this, &TrayController::updateClockRunning);
    updateClockRunning();
}

void TrayController::installStatusItem()
{
    m_status = std::make_unique<DesktopStatusItem>(m_trayMode);
    StatusItem* status = m_status.get();
    connect(status, &StatusItem::pressed, this, [this](QPointF position, bool) {
        if (!m_gesture.inProgress())
            m_gesture.beginPull(false, position);
    });
    connect(status, &StatusItem::dragged, this, [this](QPointF position, bool alternate) {
        if (m_gesture.inProgress())
            m_gesture.trackPull(alternate, position);
    });
    connect(status, &StatusItem::released, this, [this](QPointF position, bool alternate) {
        if (m_gesture.inProgress())
            m_gesture.endPull(alternate, position);
    });
    connect(status, &StatusItem::escapePressed, this, [this] {
        if (m_gesture.inProgress())
            m_gesture.cancelPull();
    });
    // Docked into a tray at the bottom, the tooltip says "up".
    connect(status, &StatusItem::dockedChanged, this, &TrayController::applyLanguage);
    connect(status, &StatusItem::clicked, this, &TrayController::trayClicked);
    connect(status, &StatusItem::pullableChanged, this, [this](bool pullable) {
        applyLanguage();
        Q_EMIT bellCanBePulledChanged(pullable);
    });
    m_traylessNotice = std::make_unique<TraylessNotice>(*status, m_store.center(), m_defaults, m_l10n);
}

bool TrayController::bellCanBePulled() const
{
    return !m_status || m_status->canBePulled();
}

QString TrayController::pullCardHint() const
{
    return bellCanBePulled() ? m_l10n.string(QStringLiteral("Drag the tray bell to set a timer"))
                             : m_l10n.string(QStringLiteral("Drag this card to set a timer"));
}

void TrayController::trayClicked(QPointF position, bool positionKnown, bool toggles)
{
    // The press on the tray was a click outside the panel and has just closed it.
    const bool justClosed =
        m_closedByOutsideClick.isValid() && m_closedByOutsideClick.elapsed() < trayClickEchoMs;
    if (toggles && (panelShowsMain() || (justClosed && !m_lastActiveTitle))) {
        m_closedByOutsideClick.invalidate();
        m_panel.hide();
        return;
    }
    const QPointF at = positionKnown ? position : QPointF(QCursor::pos());
    QScreen* screen = QGuiApplication::screenAt(at.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const TrayClickPlacement::Placement placement =
        TrayClickPlacement::atClick(at, screen->geometry(), screen->availableGeometry());
    m_gesture.setPlacement(screen->geometry(), placement.anchor, placement.direction);
    presentPanel(std::nullopt);
    m_openedByTrayClick.start();
}

void TrayController::installOutsideClickMonitor()
{
    auto ownWindows = [this] {
        QList<std::uint32_t> windows;
        if (m_status && m_status->nativeWindow())
            windows.append(static_cast<std::uint32_t>(m_status->nativeWindow()));
        if (m_panel.window())
            windows.append(static_cast<std::uint32_t>(m_panel.window()->winId()));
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
                if (handle.panel)
                    handle.panel->hide();
            },
            Qt::QueuedConnection);
    });
}

void TrayController::applyLanguage()
{
    if (m_status)
        m_status->setToolTip(bellToolTip());
    NotificationCategory category;
    category.identifier = NotificationIds::category;
    category.actions = {
        {NotificationIds::actionFiveMinutes, m_l10n.string(QStringLiteral("In 5 minutes"))},
        {NotificationIds::actionHour, m_l10n.string(QStringLiteral("In an hour"))},
        {NotificationIds::actionTomorrow, m_l10n.string(QStringLiteral("Tomorrow"))},
    };
    m_store.center().setCategories({category});
}

void TrayController::prepareReminderServices()
{
    if (m_reminderServicesPrepared)
        return;
    m_reminderServicesPrepared = true;
    QPointer<TrayController> self(this);
    m_store.center().requestAuthorization([self](bool granted) {
        // The answer may come on any thread; the store is touched on the main thread only.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, granted] {
            if (!self)
                return;
            const QString refusal = self->m_l10n.string(QStringLiteral(
                "Turn on notifications for Brisvale Reminder in your desktop's settings to receive alerts."));
            if (!granted) {
                self->m_store.setMessage(refusal);
                return;
            }
            // Also a late grant, from a notification server that started after the app.
            self->m_store.restoreSchedules();
            if (self->m_store.message() == refusal)
                self->m_store.setMessage(QString());
        });
    });
    m_store.reconcile();
    if (RemindersDatabase* database = m_store.remindersDatabase())
        connect(database, &RemindersDatabase::changed, &m_store, &EntryStore::reconcile);
}

void TrayController::updateClockRunning()
{
    const bool anyActive = std::any_of(m_store.items().cbegin(), m_store.items().cend(),
                                       [](const Entry& entry) { return !entry.completed; });
    // A countdown shown for an entry that was just removed must still be taken down by a tick.
    const bool needed = anyActive || m_currentCountdownLabel.has_value();
    if (needed && !m_clock.isActive())
        m_clock.start();
    else if (!needed && m_clock.isActive())
        m_clock.stop();
}

void TrayController::refreshCountdownLabel()
{
    m_store.completeExpired();

    std::optional<Moment> earliest;
    for (const Entry& entry : m_store.items()) {
        if (!entry.completed && (!earliest || entry.due < *earliest))
            earliest = entry.due;
    }

    std::optional<QString> label;
    if (m_store.preferences().countdown() && earliest)
        label = m_durationTexts.durationText(*earliest - m_time.now());
    if (label != m_currentCountdownLabel) {
        m_currentCountdownLabel = label;
        if (m_status)
            m_status->showCountdown(label);
        Q_EMIT countdownLabelChanged(label);
    }
    updateClockRunning();
}

void TrayController::handleNotificationAction(const QString& entryIdText, const QString& actionIdentifier)
{
    m_responses.handle(entryIdText, actionIdentifier);
}

void TrayController::presentPanel(const std::optional<Entry>& entry)
{
    m_lastActiveTitle = entry.has_value();
    if (!m_content) {
        std::fprintf(stderr, "brisvale-reminder: the panel has no views to show.\n");
        return;
    }
    PanelContent& content = *m_content;
    QQmlEngine& engine = m_panel.engine();
    QPointer<TrayController> self(this);
    QQuickItem* item = nullptr;
    if (entry) {
        item = content.makeQuickTitle(engine, *entry,
                                      [self, made = *entry](const std::optional<QString>& title) {
                                          if (self)
                                              self->finish(made, title);
                                      });
    } else {
        item = content.makePanel(engine, [self](QPointF position) {
            if (self)
                self->pull(position);
        });
    }
    hostInPanel(item);
}

void TrayController::hostInPanel(QQuickItem* content)
{
    const qint64 generation = ++m_contentGeneration;
    const std::optional<QRectF> bell = bellRect();
    if (!m_gesture.display() || !m_gesture.anchor() || (m_placedWithoutBell && bell)) {
        // Opened before any press (a click on an alert): hang it from the bell.
        m_placedWithoutBell = false;
        const std::optional<QRectF> screen = bell ? screenContaining(bell->center()) : std::nullopt;
        if (screen) {
            const QRectF bar = barRect().value_or(*bell);
            const PullDirection direction = Pull::directionFor(bar, *screen);
            m_gesture.setPlacement(*screen, PanelPlacement::anchorFor(bell->center(), bell, bar, direction),
                                   direction);
        } else if (QScreen* shown = QGuiApplication::screenAt(QCursor::pos())
                                        ? QGuiApplication::screenAt(QCursor::pos())
                                        : QGuiApplication::primaryScreen()) {
            // No bell to hang from (no tray, or one that never said where it is): the top centre.
            const TrayClickPlacement::Placement top =
                TrayClickPlacement::topCentre(shown->availableGeometry());
            m_gesture.setPlacement(shown->geometry(), top.anchor, top.direction);
        } else {
            delete content;
            return;
        }
    }
    if (!content) {
        std::fprintf(stderr, "brisvale-reminder: the panel's view could not be made.\n");
        return;
    }
    m_panel.setContent(content, generation);
    placePanel(m_panel.fittingSize());
    m_panel.show();
}

void TrayController::placePanel(QSizeF size)
{
    if (const std::optional<QRectF> frame =
            PanelPlacement::frame(panelBounds(), m_gesture.anchor(), size, m_gesture.direction()))
        m_panel.setFrame(*frame);
}

bool TrayController::compositorRunning() const
{
    return m_compositor && m_compositor->running();
}

std::optional<QRectF> TrayController::panelBounds() const
{
    const std::optional<QRectF> display = m_gesture.display();
    if (!display)
        return std::nullopt;
    // The work area leaves out what panels and docks reserve (_NET_WORKAREA on X11).
    if (QScreen* screen = screenWithFrame(*display)) {
        const QRectF work = QRectF(screen->availableGeometry()).intersected(*display);
        if (!work.isEmpty())
            return work;
    }
    return display;
}

void TrayController::pull(QPointF position)
{
    m_gesture.beginPull(true, position);
}

void TrayController::finish(const Entry& entry, const std::optional<QString>& title)
{
    if (title)
        m_store.rename(entry.id, *title);
    else
        m_store.remove({entry.id});
    refreshCountdownLabel();
    m_panel.hide();
}

bool TrayController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panel.window() || !m_gesture.inProgress())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_gesture.cancelPull();
            return true;
        }
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons().testFlag(Qt::LeftButton))
            m_gesture.trackPull(mouse->modifiers().testFlag(Qt::AltModifier), mouse->globalPosition());
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_gesture.endPull(mouse->modifiers().testFlag(Qt::AltModifier), mouse->globalPosition());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TrayController::samplePointer()
{
    if (const std::optional<PointerSample> sample = XcbPointer::sample()) {
        m_gesture.samplePointer(*sample);
        return;
    }
    PointerSample sample;
    sample.position = QCursor::pos();
    sample.leftDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    sample.alternate = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    m_gesture.samplePointer(sample);
}

std::optional<QRectF> TrayController::screenContaining(QPointF point) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QRectF frame(screen->geometry());
        if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
            point.y() < frame.bottom())
            return frame;
    }
    return std::nullopt;
}

std::optional<QRectF> TrayController::bellRect() const
{
    return m_status ? m_status->screenRect() : std::nullopt;
}

std::optional<QRectF> TrayController::barRect() const
{
    return m_status ? m_status->barRect() : std::nullopt;
}

QString TrayController::bellToolTip() const
{
    if (m_status && !m_status->canBePulled())
        return m_l10n.string(QStringLiteral("Click to view reminders"));
    // It names the way the pull goes from where the tray is.
    return pullDirection() == PullDirection::Up
               ? m_l10n.string(QStringLiteral("Click to view reminders · Drag up to set a timer"))
               : m_l10n.string(QStringLiteral("Click to view reminders · Drag down to set a timer"));
}

PullDirection TrayController::pullDirection() const
{
    const std::optional<QRectF> bar = barRect() ? barRect() : bellRect();
    const std::optional<QRectF> screen = bar ? screenContaining(bar->center()) : std::nullopt;
    return screen ? Pull::directionFor(*bar, *screen) : PullDirection::Down;
}

bool TrayController::panelShowsMain() const
{
    return m_panel.isVisible() && !m_lastActiveTitle;
}

void TrayController::togglePanel()
{
    if (m_panel.isVisible())
        m_panel.hide();
    else
        presentPanel(std::nullopt);
}

void TrayController::hidePanel()
{
    m_panel.hide();
}

void TrayController::startTracking()
{
    m_pointerTimer.start();
    if (m_status)
        m_status->setTrackingPress(true);
}

void TrayController::stopTracking()
{
    m_pointerTimer.stop();
    if (m_status)
        m_status->setTrackingPress(false);
}

void TrayController::showRope(const QRectF& display, const Rope& rope, PullDirection direction)
{
    if (!m_overlay)
        m_overlay = std::make_unique<RopeOverlay>(screenWithFrame(display), display, direction,
                                                  compositorRunning(), m_time);
    m_overlay->setRope(rope);
    m_overlay->showOnTop();
}

void TrayController::hideRope()
{
    if (m_overlay)
        m_overlay->hide();
}

void TrayController::discardRope()
{
    m_overlay.reset();
}

void TrayController::retractRope(std::function<void()> done)
{
    if (!m_overlay) {
        done();
        return;
    }
    // The retracting rope looks after itself and goes when it is done.
    m_overlay.release()->retract(std::move(done));
}
