#pragma once

#include "store/entry.h"
#include "store/moment.h"
#include "tray/pulldirection.h"
#include "tray/ropegeometry.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

class Clock;
class DurationTexts;
class EntryStore;

// What the pointer is doing at one sample.
struct PointerSample
{
    QPointF position;
    bool leftDown = false;
    bool alternate = false; // the Alt key, which halves the pull
};

// The windows and timers a pull drives. Positions are global, in device-independent pixels.
class PullGestureHost
{
public:
    virtual ~PullGestureHost() = default;

    // The frame of the first screen that contains point.
    virtual std::optional<QRectF> screenContaining(QPointF point) const = 0;
    virtual std::optional<QRectF> bellRect() const = 0;
    virtual std::optional<QRectF> barRect() const = 0;

    // The panel is showing and holds the main panel, not the quick title prompt.
    virtual bool panelShowsMain() const = 0;
    virtual void hidePanel() = 0;
    virtual void presentPanel(const std::optional<Entry>& entry) = 0;
    virtual void refreshCountdownLabel() = 0;

    // Sampling the pointer every 1/60 s, and taking Escape, while a press lasts.
    virtual void startTracking() = 0;
    virtual void stopTracking() = 0;

    // The rope over the screen display, in that screen's coordinates: made at the first call of a
    // press, then updated, brought to the front and drawn at once.
    virtual void showRope(const QRectF& display, const Rope& rope, PullDirection direction) = 0;
    // Ordered out but kept for this press.
    virtual void hideRope() = 0;
    // Ordered out and dropped, without retraction.
    virtual void discardRope() = 0;
    virtual bool hasRope() const = 0;
    // The rope snaps back, then calls done; the host lets go of it at once.
    virtual void retractRope(std::function<void()> done) = 0;
};

// Press, pull and release on the bell or on the panel's handle: a pull makes a timer whose
// duration the pull's length chooses; a press without a pull toggles the panel.
class PullGesture : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Armed, Pulling, Slack };

    static constexpr double threshold = 5.0;
    static constexpr int sampleIntervalMs = 1000 / 60;
    static constexpr double releaseGrace = 0.12;

    PullGesture(PullGestureHost& host, EntryStore& store, const DurationTexts& texts, const Clock& clock,
                QObject* parent = nullptr);

    void beginPull(bool fromHandle, QPointF position);
    void trackPull(bool alternate, QPointF position);
    void endPull(bool alternate, QPointF position);
    void cancelPull();
    void samplePointer(const PointerSample& sample);

    State state() const;
    bool inProgress() const { return m_origin.has_value(); }
    qint64 gestureNumber() const { return m_gestureNumber; }
    bool fromHandle() const { return m_fromHandle; }
    bool wasOpen() const { return m_wasOpen; }

    // Where the panel hangs: set at a press, or from the bell when the panel opens before any press.
    std::optional<QRectF> display() const { return m_display; }
    std::optional<QPointF> anchor() const { return m_anchor; }
    PullDirection direction() const { return m_direction; }
    void setPlacement(const QRectF& display, QPointF anchor, PullDirection direction);

private:
    QPointF ropeStart(QPointF position) const;
    double depthOf(QPointF position) const { return Pull::depth(*m_origin, position, m_direction); }

    PullGestureHost& m_host;
    EntryStore& m_store;
    const DurationTexts& m_texts;
    const Clock& m_clock;

    std::optional<QPointF> m_origin;
    std::optional<QRectF> m_display;
    std::optional<QPointF> m_anchor;
    PullDirection m_direction = PullDirection::Down;
    Moment m_pressStartedAt;
    bool m_fromHandle = false;
    bool m_dragged = false;
    bool m_pulling = false; // the latest sample was past the threshold
    bool m_wasOpen = false;
    qint64 m_gestureNumber = 0;
};
