/*
 * Shows a rope in its own window through a backing store. setRope stores a state and passes the
 * old and new coverage to render, which paints and flushes just that region; expose and update
 * events repaint the whole window. Without compositing the window mask follows the rope too, so
 * setRope should come before showOnTop, which cuts the first mask from the stored rope. retract
 * starts a timer that feeds shortened ropes through setRope until the window hides and deletes
 * itself.
 */
#include "trayview/ropeoverlay.h"

#include "store/clock.h"
#include "trayview/ropepainter.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QPainter>
#include <algorithm>

RopeOverlay::RopeOverlay(QScreen* screen, const QRectF& display, PullDirection direction, bool compositing,
                         const Clock& clock)
    : m_backingStore(std::make_unique<QBackingStore>(this)), m_direction(direction),
      m_compositing(compositing), m_clock(clock)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    if (screen)
        setScreen(screen);
    // The alpha channel lets erased pixels show the desktop; the format has to be set before the
    // platform window is created.
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    setFormat(format);
    setGeometry(display.toAlignedRect());
    m_retraction.setInterval(1000 / 60);
    m_retraction.setTimerType(Qt::PreciseTimer);
    connect(&m_retraction, &QTimer::timeout, this, &RopeOverlay::retractStep);
}

// Defined here because unique_ptr needs the complete QBackingStore, which the header only
// declares.
RopeOverlay::~RopeOverlay() = default;

void RopeOverlay::setRope(const Rope& rope)
{
    m_rope = rope;
    const QRegion now = RopePainter::coverage(m_rope, bounds());
    // m_drawn still holds the previous coverage here, so the old rope is erased along with drawing
    // the new one.
    render(m_drawn + now);
    m_drawn = now;
}

void RopeOverlay::showOnTop()
{
    if (!isVisible()) {
        if (!m_compositing)
            setMask(RopePainter::shape(m_rope, bounds()));
        show();
    }
    raise();
}

void RopeOverlay::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        render(QRegion(QRect(QPoint(0, 0), size())));
}

bool RopeOverlay::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        render(QRegion(QRect(QPoint(0, 0), size())));
        return true;
    }
    return QWindow::event(event);
}

void RopeOverlay::render(const QRegion& region)
{
    if (!isExposed() || region.isEmpty())
        return;
    if (m_backingStore->size() != size())
        m_backingStore->resize(size());
    const QRegion dirty = region & QRect(QPoint(0, 0), size());
    m_backingStore->beginPaint(dirty);
    {
        QPainter painter(m_backingStore->paintDevice());
        RopePainter::paint(painter, m_rope, bounds(), m_direction, dirty, &m_labelBox);
    }
    m_backingStore->endPaint();
    // Set before the flush, so the new pixels arrive in a window already cut to the new shape.
    if (!m_compositing)
        setMask(RopePainter::shape(m_rope, bounds()));
    m_backingStore->flush(dirty);
}

void RopeOverlay::retract(std::function<void()> done)
{
    m_done = std::move(done);
    // Drops the label from the coverage; m_drawn still includes it, so the first step erases it.
    m_rope.retracting = true;
    m_retractFrom = m_rope.end;
    m_retractStartedAt = m_clock.now();
    m_retraction.start();
}

void RopeOverlay::retractStep()
{
    const double p = std::min((m_clock.now() - m_retractStartedAt) / retractSeconds, 1.0);
    Rope next = m_rope;
    // Computed from the fixed starting point, so steps don't add up errors. After 0.1 seconds p is
    // 0.5 and a quarter of the length is left.
    next.end = m_rope.start + (m_retractFrom - m_rope.start) * ((1 - p) * (1 - p));
    setRope(next);
    if (p >= 1) {
        m_retraction.stop();
        hide();
        // m_done is emptied before the call, so it can't run twice.
        if (auto done = std::exchange(m_done, nullptr))
            done();
        deleteLater();
    }
}
