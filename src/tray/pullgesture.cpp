/*
 * Follows one press from start to release and turns a long enough pull into a stored entry.
 * beginPull() records the origin and starts the host's sampling; samplePointer() then feeds
 * trackPull() while the button is down and endPull() once it is up. m_origin is set exactly while
 * a press is in progress, and the other methods test it before using it. The host does the window
 * work, while this class decides when the panel and rope come and go.
 */
#include "tray/pullgesture.h"

#include "store/clock.h"
#include "store/entrystore.h"
#include "tray/durationcurve.h"
#include "tray/durationtexts.h"
#include "tray/panelplacement.h"

#include <QPointer>
#include <algorithm>

PullGesture::PullGesture(PullGestureHost& host, EntryStore& store, const DurationTexts& texts,
                         const Clock& clock, QObject* parent)
    : QObject(parent), m_host(host), m_store(store), m_texts(texts), m_clock(clock)
{
}

PullGesture::State PullGesture::state() const
{
    if (!m_origin)
        return State::Idle;
    if (m_pulling)
        return State::Pulling;
    // m_dragged stays set once the threshold has been crossed, while m_pulling follows the latest
    // sample, so Slack means the pointer was pulled out and came back.
    return m_dragged ? State::Slack : State::Armed;
}

void PullGesture::setPlacement(const QRectF& display, QPointF anchor, PullDirection direction)
{
    m_display = display;
    m_anchor = anchor;
    m_direction = direction;
}

void PullGesture::beginPull(bool fromHandle, QPointF position)
{
    cancelPull();
    // Raised even if no screen is found below, so a rope still retracting from an earlier press no
    // longer opens its panel.
    ++m_gestureNumber;
    const std::optional<QRectF> screen = m_host.screenContaining(position);
    if (!screen)
        return;

    m_display = screen;
    m_origin = position;
    m_pressStartedAt = m_clock.now();
    m_fromHandle = fromHandle;
    const std::optional<QRectF> bar = m_host.barRect();
    if (bar)
        m_direction = Pull::directionFor(*bar, *screen);
    // A pull from the handle keeps the anchor the panel already has.
    if (!fromHandle) {
        const std::optional<QRectF> bell = m_host.bellRect();
        // Without a bar the screen's edge stands in for it.
        const QRectF edge = bar ? *bar : QRectF(screen->topLeft(), QSizeF(screen->width(), 0));
        m_anchor = PanelPlacement::anchorFor(position, bell, edge, m_direction);
    }
    // Has to be read before hidePanel(); endPull() uses it so that a plain press on an open panel
    // leaves it closed.
    m_wasOpen = m_host.panelShowsMain();
    if (!fromHandle)
        m_host.hidePanel();
    m_host.startTracking();
}

void PullGesture::samplePointer(const PointerSample& sample)
{
    if (!m_origin) {
        m_host.stopTracking();
        return;
    }
    // A button that reads as up within the first 0.12 s of a press is ignored, and a later sample
    // decides.
    if (sample.leftDown)
        trackPull(sample.alternate, sample.position);
    else if (m_clock.now() - m_pressStartedAt >= releaseGrace)
        endPull(sample.alternate, sample.position);
}

QPointF PullGesture::ropeStart(QPointF position) const
{
    // From the bell the rope hangs just past the bell's edge, so its knob leaves the countdown
    // readable; never past the pointer.
    const std::optional<QRectF> bell = m_fromHandle ? std::nullopt : m_host.bellRect();
    if (!bell || !bell->adjusted(-1, -1, 1, 1).contains(*m_origin))
        return *m_origin;
    constexpr double knobRadius = 7.0;
    // Pulling down from y = 10 with the bell's bottom at 24, the rope starts at 20 while the
    // pointer is at 20, and at 31 once it is at 100.
    if (m_direction == PullDirection::Down)
        return {m_origin->x(), std::max(m_origin->y(), std::min(bell->bottom() + knobRadius, position.y()))};
    return {m_origin->x(), std::min(m_origin->y(), std::max(bell->top() - knobRadius, position.y()))};
}

void PullGesture::trackPull(bool alternate, QPointF position)
{
    if (!m_origin || !m_display)
        return;
    if (depthOf(position) >= threshold) {
        // A press on the bell hid the panel at once; one on the handle hides it only when the pull
        // first crosses the threshold.
        if (!m_dragged && m_fromHandle)
            m_host.hidePanel();
        m_dragged = true;
        m_pulling = true;
        const double duration =
            DurationCurve::pullDuration(m_store.preferences(), alternate, position, *m_origin);
        Rope rope;
        rope.start = ropeStart(position) - m_display->topLeft();
        rope.end = position - m_display->topLeft();
        rope.caption = m_texts.pullCaption(duration);
        rope.deadline = m_texts.pullDeadline(duration);
        m_host.showRope(*m_display, rope, m_direction);
    } else {
        // m_dragged is left set, so letting go here neither makes a timer nor opens the panel.
        m_pulling = false;
        if (m_host.hasRope())
            m_host.hideRope();
    }
}

void PullGesture::endPull(bool alternate, QPointF position)
{
    if (!m_origin)
        return;
    if (depthOf(position) >= threshold) {
        // Draws the rope once more at the release point, so its caption agrees with the duration
        // stored below.
        trackPull(alternate, position);
        const double duration =
            DurationCurve::pullDuration(m_store.preferences(), alternate, position, *m_origin);
        // The duration must be computed before this, as it reads the origin. From here state()
        // gives Idle, also to whatever add() sets off.
        m_origin.reset();
        const Entry entry = m_store.add(QString(), duration);
        m_host.refreshCountdownLabel();
        const qint64 gesture = m_gestureNumber;
        if (m_host.hasRope()) {
            QPointer<PullGesture> self(this);
            // The panel waits for the rope to snap back. By then this object may be gone or a new
            // press begun, and in both cases the panel stays away; the entry is stored regardless.
            m_host.retractRope([self, gesture, entry] {
                PullGesture* pull = self.data();
                if (pull && pull->m_gestureNumber == gesture)
                    pull->m_host.presentPanel(entry);
            });
        } else {
            m_host.presentPanel(entry);
        }
    } else {
        if (m_host.hasRope())
            m_host.hideRope();
        if (!m_dragged && !m_wasOpen)
            m_host.presentPanel(std::nullopt);
    }
    m_host.stopTracking();
    m_origin.reset();
    m_host.discardRope();
    m_dragged = false;
    m_pulling = false;
}

// Makes no timer and opens no panel. The gesture number is unchanged, so a retraction already
// running still presents its entry unless a new press follows.
void PullGesture::cancelPull()
{
    m_host.stopTracking();
    m_host.discardRope();
    m_origin.reset();
    m_dragged = false;
    m_pulling = false;
}
