/*
 * Shows the rope in a click-through window over the display. setTether, exposeEvent and update
 * requests all lead to render, which paints into the backing store and flushes it to the screen.
 * retract starts a timer whose steps shorten the rope through setTether, until the window hides
 * and deletes itself. Without compositing, a mask cut to the rope's shape stands in for
 * transparency.
 */
#include "menubar/tetheroverlay.h"

#include "menubar/tetherpainter.h"
#include "store/clock.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QPainter>
#include <algorithm>

TetherOverlay::TetherOverlay(QScreen* screen, const QRectF& display, PullDirection direction,
                             bool compositing, const Clock& clock)
    : m_backingStore(std::make_unique<QBackingStore>(this)), m_direction(direction),
      m_compositing(compositing), m_clock(clock)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    if (screen)
        setScreen(screen);
    // The format takes effect when the platform window is created, so it must be set before the
    // first show.
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    setFormat(format);
    setGeometry(display.toAlignedRect());
    m_retraction.setInterval(1000 / 60);
    m_retraction.setTimerType(Qt::PreciseTimer);
    connect(&m_retraction, &QTimer::timeout, this, &TetherOverlay::retractStep);
}

TetherOverlay::~TetherOverlay() = default;

void TetherOverlay::setTether(const Tether& tether)
{
    m_tether = tether;
    const QRegion now = TetherPainter::coverage(m_tether, bounds());
    // Repaints the old place along with the new one; otherwise the previous rope would stay on
    // screen.
    render(m_drawn + now);
    m_drawn = now;
}

void TetherOverlay::orderFront()
{
    if (!isVisible()) {
        // Masked before showing, so the full rectangle never appears.
        if (!m_compositing)
            setMask(TetherPainter::shape(m_tether, bounds()));
        show();
    }
    raise();
}

void TetherOverlay::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        render(QRegion(QRect(QPoint(0, 0), size())));
}

bool TetherOverlay::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        render(QRegion(QRect(QPoint(0, 0), size())));
        return true;
    }
    return QWindow::event(event);
}

void TetherOverlay::render(const QRegion& region)
{
    // Changes made while unexposed are not lost: the next expose repaints the whole window.
    if (!isExposed() || region.isEmpty())
        return;
    if (m_backingStore->size() != size())
        m_backingStore->resize(size());
    const QRegion dirty = region & QRect(QPoint(0, 0), size());
    m_backingStore->beginPaint(dirty);
    {
        // The inner scope ends the painter before endPaint, as the backing store requires.
        QPainter painter(m_backingStore->paintDevice());
        TetherPainter::paint(painter, m_tether, bounds(), m_direction, dirty, &m_labelBox);
    }
    m_backingStore->endPaint();
    if (!m_compositing)
        setMask(TetherPainter::shape(m_tether, bounds()));
    m_backingStore->flush(dirty);
}

// The overlay deletes itself after calling done, so holders of a pointer must let go by then.
void TetherOverlay::retract(std::function<void()> done)
{
    m_done = std::move(done);
    m_tether.retracting = true;
    m_retractFrom = m_tether.end;
    m_retractStartedAt = m_clock.now();
    m_retraction.start();
}

void TetherOverlay::retractStep()
{
    const double p = std::min((m_clock.now() - m_retractStartedAt) / retractSeconds, 1.0);
    Tether next = m_tether;
    // Quick at first, then slowing: halfway through the time, p = 0.5 leaves a quarter of the
    // length.
    next.end = m_tether.start + (m_retractFrom - m_tether.start) * ((1 - p) * (1 - p));
    setTether(next);
    if (p >= 1) {
        m_retraction.stop();
        hide();
        // m_done is emptied before the call, so the callback runs at most once.
        if (auto done = std::exchange(m_done, nullptr))
            done();
        deleteLater();
    }
}
