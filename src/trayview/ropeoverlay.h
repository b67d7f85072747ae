#pragma once

#include "store/moment.h"
#include "tray/pulldirection.h"
#include "tray/ropegeometry.h"
#include "trayview/ropepainter.h"

#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

class Clock;
class QBackingStore;

// The window the rope of one pull is drawn in: covers the press's screen, lets every click
// through, stays above everything, and repaints only where the rope was and is.
class RopeOverlay : public QWindow
{
    Q_OBJECT
public:
    static constexpr double retractSeconds = 0.2;

    // Without a compositor the window cannot be see-through, so it is cut to the rope's shape.
    RopeOverlay(QScreen* screen, const QRectF& display, PullDirection direction, bool compositing,
                const Clock& clock);
    ~RopeOverlay() override;

    const Rope& rope() const { return m_rope; }
    // Takes the new state and draws it at once.
    void setRope(const Rope& rope);
    // Shows the window above everything without taking the keyboard.
    void showOnTop();
    // Moves the loose end back to the start in a fifth of a second, easing out, then hides the
    // window, calls done once and deletes itself.
    void retract(std::function<void()> done);

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void render(const QRegion& region);
    void retractStep();
    QRectF bounds() const { return {QPointF(0, 0), QSizeF(size())}; }

    std::unique_ptr<QBackingStore> m_backingStore;
    Rope m_rope;
    PullDirection m_direction;
    bool m_compositing;
    const Clock& m_clock;
    QRegion m_drawn; // where the current state is drawn
    RopePainter::LabelBoxCache m_labelBox;
    QTimer m_retraction;
    Moment m_retractStartedAt;
    QPointF m_retractFrom;
    std::function<void()> m_done;
};
