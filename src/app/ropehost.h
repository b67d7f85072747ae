#pragma once

#include "tray/pullgesture.h"

#include <QObject>
#include <QTimer>
#include <memory>

class Clock;
class CountdownClock;
class PanelPresenter;
class RopeOverlay;
class TrayBell;

// Where a pull meets the desktop: the rope drawn over the screen, the pointer sampled while the
// button is held, and the bell and panel the pull starts from and opens.
class RopeHost : public QObject, public PullGestureHost
{
    Q_OBJECT
public:
    RopeHost(TrayBell& bell, PanelPresenter& presenter, CountdownClock& countdown, const Clock& clock,
             QObject* parent = nullptr);
    ~RopeHost() override;

    // The gesture this host serves; set before the first press.
    void setGesture(PullGesture* gesture) { m_gesture = gesture; }
    RopeOverlay* overlay() const { return m_overlay.get(); }

    std::optional<QRectF> screenContaining(QPointF point) const override;
    std::optional<QRectF> bellRect() const override;
    std::optional<QRectF> barRect() const override;
    bool panelShowsMain() const override;
    void hidePanel() override;
    void presentPanel(const std::optional<Entry>& entry) override;
    void refreshCountdownLabel() override;
    void startTracking() override;
    void stopTracking() override;
    void showRope(const QRectF& display, const Rope& rope, PullDirection direction) override;
    void hideRope() override;
    void discardRope() override;
    bool hasRope() const override { return m_overlay != nullptr; }
    void retractRope(std::function<void()> done) override;

protected:
    // The local monitor of the panel's window: a pull from its handle goes on there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void samplePointer();

    TrayBell& m_bell;
    PanelPresenter& m_presenter;
    CountdownClock& m_countdown;
    const Clock& m_clock;
    PullGesture* m_gesture = nullptr;
    std::unique_ptr<RopeOverlay> m_overlay;
    QTimer m_pointerTimer;
};
