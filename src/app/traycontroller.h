#pragma once

#include "countdownclock.h"
#include "panelpresenter.h"
#include "reminderalerts.h"
#include "ropehost.h"
#include "store/entrystore.h"
#include "tray/durationtexts.h"
#include "tray/pullgesture.h"
#include "tray/traychoice.h"
#include "traybell.h"
#include "traymenuactions.h"

#include <QObject>
#include <memory>
#include <optional>

class Clock;
class L10n;
class NotificationCenter;
class ReminderUpdates;
class StatusItem;
class TraylessNotice;
class UserDefaults;

// The running app's store and the parts that show it: the bell, its countdown, the panel, the
// rope of a pull and the alerts. Wires them to each other at start; lives for the whole process.
class TrayController : public QObject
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
    // The panel's views; without them the panel does not open.
    void setPanelContent(PanelContent* content) { m_presenter.setContent(content); }
    // Before the panel's views go: their items must not outlive the engine that made them.
    void dropPanelContent() { m_presenter.dropContent(); }

    // The start-up sequence, once the event loop is about to run.
    void start();

    // Expires what is due and works out the countdown beside the bell; redraws only on a change.
    void refreshCountdownLabel() { m_countdown.refresh(); }
    std::optional<QString> currentCountdownLabel() const { return m_countdown.label(); }
    bool clockRunning() const { return m_countdown.running(); }
    // Opens the panel under the bell: the main panel, or the quick title prompt for entry.
    void presentPanel(const std::optional<Entry>& entry) { m_presenter.present(entry); }
    // Closes the panel when it shows, opens the main panel otherwise.
    void togglePanel() { m_presenter.toggle(); }
    // The bell's menu as it reads now, and a choice in it.
    TrayMenu trayMenu() const { return m_menuActions.menu(); }
    void chooseFromTrayMenu(int id);

    // Away from the tray's edge: up from a tray at the bottom of its screen, else down. A tray
    // that only reports clicks tells the edge by the click that opened the panel.
    PullDirection pullDirection() const { return m_bell.pullDirection().value_or(m_gesture.direction()); }
    // "Click to view reminders · Drag down to set a timer", or "up" from a tray at the bottom.
    QString bellToolTip() const { return m_bell.toolTip(m_l10n); }
    // Whether the bell in the tray can be pulled; where it cannot, the pull starts from the
    // panel's pull card, and the card's second line (pullCardHint) says so.
    bool bellCanBePulled() const { return m_bell.canBePulled(); }
    QString pullCardHint() const;
    bool compositorRunning() const { return m_presenter.compositorRunning(); }

    EntryStore& store() { return m_store; }
    PullGesture& gesture() { return m_gesture; }
    DeferredPanelWindow& panel() { return m_presenter.panel(); }
    StatusItem* status() const { return m_bell.status(); }
    RopeOverlay* overlay() const { return m_ropeHost.overlay(); }
    bool lastActiveTitle() const { return m_presenter.lastActiveTitle(); }
    qint64 contentGeneration() const { return m_presenter.contentGeneration(); }
    TraylessNotice* traylessNotice() const { return m_traylessNotice.get(); }

Q_SIGNALS:
    // The bell should show this countdown, or the plain bell when there is none.
    void countdownLabelChanged(const std::optional<QString>& label);
    // A click on an alert: the panel should open under the bell with its reminders page.
    void panelRequested();
    void bellCanBePulledChanged(bool pullable);
    // A compositor started or stopped: translucent surfaces follow.
    void compositorChanged(bool running);

private:
    // The bell's tooltip and the alerts' actions, in the current interface language.
    void applyLanguage();
    void installStatusItem();
    void refreshTrayMenu();

    UserDefaults& m_defaults;
    L10n& m_l10n;
    EntryStore m_store;
    DurationTexts m_durationTexts;
    TrayChoice::Mode m_trayMode = TrayChoice::Mode::Auto;
    ReminderUpdates* m_updates = nullptr;
    TrayBell m_bell;
    CountdownClock m_countdown;
    ReminderAlerts m_alerts;
    // The presenter places the panel where the gesture says; the gesture is made last, on the host.
    PanelPresenter m_presenter;
    RopeHost m_ropeHost;
    PullGesture m_gesture;
    TrayMenuActions m_menuActions;
    std::unique_ptr<TraylessNotice> m_traylessNotice;
};
