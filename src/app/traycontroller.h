#pragma once

#include "notificationbridge.h"
#include "notificationresponses.h"
#include "store/entrystore.h"
#include "tray/durationtexts.h"
#include "tray/pullgesture.h"
#include "tray/traychoice.h"
#include "trayview/anchoredpanel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class Clock;
class CompositorWatch;
class L10n;
class NotificationCenter;
class ReminderUpdates;
class OutsideClickMonitor;
class PanelContent;
class QQuickItem;
class StatusItem;
class RopeOverlay;
class TraylessNotice;
class UserDefaults;

// The hub of the running app: owns the store, the bell, the panel, the rope of a pull, the
// event monitors and the one-second clock, and wires the desktop's services to them. Lives for
// the whole process; nothing it owns is torn down before it.
class TrayController : public QObject, private PullGestureHost
{
    Q_OBJECT
public:
    TrayController(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
                   QObject* parent = nullptr);
    ~TrayController() override;

    // Before start; the updates owner outlives the controller.
    void setUpdates(ReminderUpdates* updates) { m_updates = updates; }
    // Before start: which kind of tray the bell goes into.
    void setTrayMode(TrayChoice::Mode mode) { m_trayMode = mode; }

    // The start-up sequence, once the event loop is about to run.
    void start();
    // The bell's tooltip and the alerts' actions, in the current interface language.
    void applyLanguage();
    // Once: notification permission and the saved alerts, then the reminders database read back
    // at once and on every change.
    void prepareReminderServices();

    // Expires what is due and works out the countdown beside the bell; redraws only on a change.
    void refreshCountdownLabel() override;
    std::optional<QString> currentCountdownLabel() const { return m_currentCountdownLabel; }

    // An answer to an alert, handed over by the bridge on the main thread: a snooze makes a new
    // timer, a click asks for the panel.
    void handleNotificationAction(const QString& entryIdText, const QString& actionIdentifier);
    // Opens the panel under the bell: the main panel, or the quick title prompt for entry.
    void presentPanel(const std::optional<Entry>& entry) override;
    // Closes the panel when it shows, opens the main panel otherwise.
    void togglePanel();
    // The panel's views; without them the panel does not open.
    void setPanelContent(PanelContent* content) { m_content = content; }
    // Before the panel's views go: their items must not outlive the engine that made them.
    void dropPanelContent() { m_panel.dropContent(); }
    // Handed to the main panel: a press on its handle at a global position.
    void pull(QPointF position);
    // Handed to the quick title prompt: names the new timer, or drops it when there is no title.
    void finish(const Entry& entry, const std::optional<QString>& title);

    // Away from the tray's edge: up from a tray at the bottom of its screen, else down.
    PullDirection pullDirection() const;
    // "Click to view reminders · Drag down to set a timer", or "up" from a tray at the bottom.
    QString bellToolTip() const;

    EntryStore& store() { return m_store; }
    bool clockRunning() const { return m_clock.isActive(); }
    PullGesture& gesture() { return m_gesture; }
    AnchoredPanel& panel() { return m_panel; }
    StatusItem* status() const { return m_status.get(); }
    RopeOverlay* overlay() const { return m_overlay.get(); }
    bool lastActiveTitle() const { return m_lastActiveTitle; }
    qint64 contentGeneration() const { return m_contentGeneration; }
    // Whether the bell in the tray can be pulled; where it cannot, the pull starts from the
    // panel's pull card, and the card's second line (pullCardHint) says so.
    bool bellCanBePulled() const;
    QString pullCardHint() const;
    TraylessNotice* traylessNotice() const { return m_traylessNotice.get(); }
    bool compositorRunning() const;

Q_SIGNALS:
    // The bell should show this countdown, or the plain bell when there is none.
    void countdownLabelChanged(const std::optional<QString>& label);
    // A click on an alert: the panel should open under the bell with its reminders page.
    void panelRequested();
    void bellCanBePulledChanged(bool pullable);
    // A compositor started or stopped: translucent surfaces follow.
    void compositorChanged(bool running);

protected:
    // The local monitor of the panel's window: a pull from its handle goes on there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the pull meets the desktop.
    std::optional<QRectF> screenContaining(QPointF point) const override;
    std::optional<QRectF> bellRect() const override;
    std::optional<QRectF> barRect() const override;
    bool panelShowsMain() const override;
    void hidePanel() override;
    void startTracking() override;
    void stopTracking() override;
    void showRope(const QRectF& display, const Rope& rope, PullDirection direction) override;
    void hideRope() override;
    void discardRope() override;
    bool hasRope() const override { return m_overlay != nullptr; }
    void retractRope(std::function<void()> done) override;

    void installStatusItem();
    // A tray that reports only clicks: the panel opens (or closes) at the click.
    void trayClicked(QPointF position, bool positionKnown, bool toggles);
    void installOutsideClickMonitor();
    void samplePointer();
    void hostInPanel(QQuickItem* content);
    void placePanel(QSizeF size);
    // The part of the panel's screen it may cover: the work area, where the desktop reserves one.
    std::optional<QRectF> panelBounds() const;
    void updateClockRunning();

    UserDefaults& m_defaults;
    L10n& m_l10n;
    const Clock& m_time;
    EntryStore m_store;
    NotificationBridge m_notificationBridge;
    NotificationResponses m_responses;
    DurationTexts m_durationTexts;
    TrayChoice::Mode m_trayMode = TrayChoice::Mode::Auto;
    std::unique_ptr<StatusItem> m_status;
    std::unique_ptr<TraylessNotice> m_traylessNotice;
    // When a click outside last closed the panel: the click on a tray icon that reports only
    // clicks closes it that way before the tray tells us of it.
    QElapsedTimer m_closedByOutsideClick;
    QElapsedTimer m_openedByTrayClick;
    bool m_placedWithoutBell = false; // hung at the top centre for want of a bell
    AnchoredPanel m_panel;
    PullGesture
        m_gesture; // origin, display, anchor, dragged, wasOpen, pressStartedAt, fromHandle, gestureNumber
    std::unique_ptr<RopeOverlay> m_overlay;
    std::unique_ptr<OutsideClickMonitor> m_outsideClickMonitor;
    QTimer m_pointerTimer;
    qint64 m_contentGeneration = 0;
    QTimer m_clock;
    bool m_lastActiveTitle = false;
    bool m_reminderServicesPrepared = false;
    ReminderUpdates* m_updates = nullptr;
    std::optional<QString> m_currentCountdownLabel;

    PanelContent* m_content = nullptr;
    std::unique_ptr<CompositorWatch> m_compositor;
};
