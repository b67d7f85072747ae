/*
 * Joins a pull gesture to the desktop. While tracking runs, a timer samples the pointer and hands
 * each sample to the gesture, and the event filter feeds the same gesture from mouse and key
 * events on the panel's surface. The PullGestureHost overrides go the other way: they ask or tell
 * the bell, the presenter and the countdown, and manage the single rope overlay, which lasts from
 * the first showRope until discardRope or retractRope.
 */
#include "ropehost.h"

#include "countdownclock.h"
#include "panelpresenter.h"
#include "screens.h"
#include "tray/statusitem.h"
#include "traybell.h"
#include "trayview/ropeoverlay.h"
#include "xcbpointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

RopeHost::RopeHost(TrayBell& bell, PanelPresenter& presenter, CountdownClock& countdown, const Clock& clock,
                   QObject* parent)
    : QObject(parent), m_bell(bell), m_presenter(presenter), m_countdown(countdown), m_clock(clock)
{
    m_pointerTimer.setInterval(PullGesture::sampleIntervalMs);
    // Qt's default coarse timer may be off by about 5 percent of its interval; a precise one aims
    // at the millisecond.
    m_pointerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pointerTimer, &QTimer::timeout, this, &RopeHost::samplePointer);
}

RopeHost::~RopeHost() = default;

bool RopeHost::eventFilter(QObject* watched, QEvent* event)
{
    // The surface is asked for at each event, and events outside a running pull go through
    // untouched.
    if (watched != m_presenter.panel().surface() || !m_gesture || !m_gesture->inProgress())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape is swallowed, so it cancels the pull without reaching the panel; mouse moves and
        // releases below are still passed on.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_gesture->cancelPull();
            return true;
        }
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons().testFlag(Qt::LeftButton))
            m_gesture->trackPull(mouse->modifiers().testFlag(Qt::AltModifier), mouse->globalPosition());
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // On a release, buttons() no longer holds the button let go, so button() is tested; on a
        // move it is the other way round.
        if (mouse->button() == Qt::LeftButton)
            m_gesture->endPull(mouse->modifiers().testFlag(Qt::AltModifier), mouse->globalPosition());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void RopeHost::samplePointer()
{
    if (!m_gesture)
        return;
    if (const std::optional<PointerSample> sample = XcbPointer::sample()) {
        m_gesture->samplePointer(*sample);
        return;
    }
    PointerSample sample;
    sample.position = QCursor::pos();
    sample.leftDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    // Asks the window system for the keys held now; keyboardModifiers() would only tell the state
    // at the last event Qt received.
    sample.alternate = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    m_gesture->samplePointer(sample);
}

std::optional<QRectF> RopeHost::screenContaining(QPointF point) const
{
    return Screens::containing(point);
}

std::optional<QRectF> RopeHost::bellRect() const
{
    return m_bell.bellRect();
}

std::optional<QRectF> RopeHost::barRect() const
{
    return m_bell.barRect();
}

bool RopeHost::panelShowsMain() const
{
    return m_presenter.showsMain();
}

void RopeHost::hidePanel()
{
    m_presenter.hide();
}

void RopeHost::presentPanel(const std::optional<Entry>& entry)
{
    m_presenter.present(entry);
}

void RopeHost::refreshCountdownLabel()
{
    m_countdown.refresh();
}

void RopeHost::startTracking()
{
    m_pointerTimer.start();
    if (StatusItem* status = m_bell.status())
        status->setTrackingPress(true);
}

void RopeHost::stopTracking()
{
    m_pointerTimer.stop();
    if (StatusItem* status = m_bell.status())
        status->setTrackingPress(false);
}

void RopeHost::showRope(const QRectF& display, const Rope& rope, PullDirection direction)
{
    // Display, direction and compositor state count only when the overlay is made; later calls
    // change just the rope until the overlay is let go.
    if (!m_overlay)
        m_overlay = std::make_unique<RopeOverlay>(Screens::withFrame(display), display, direction,
                                                  m_presenter.compositorRunning(), m_clock);
    m_overlay->setRope(rope);
    m_overlay->showOnTop();
}

void RopeHost::hideRope()
{
    // The overlay is kept, so hasRope() stays true and the next showRope reuses it.
    if (m_overlay)
        m_overlay->hide();
}

void RopeHost::discardRope()
{
    m_overlay.reset();
}

// Without a rope, done runs before this returns. Otherwise m_overlay is empty at once, so
// hasRope() is false and a new pull can make its own rope while the old one retracts.
void RopeHost::retractRope(std::function<void()> done)
{
    if (!m_overlay) {
        done();
        return;
    }
    // The retracting rope looks after itself and goes when it is done.
    m_overlay.release()->retract(std::move(done));
}
