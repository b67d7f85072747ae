#pragma once

#include "menubar/durationtexts.h"
#include "notificationbridge.h"
#include "notificationresponses.h"
#include "store/timers.h"

#include <QObject>
#include <QTimer>
#include <optional>

class Clock;
class L10n;
class NotificationCenter;
class ReminderUpdates;
class UserDefaults;

// The hub of the running app: owns the store and the one-second clock, and wires the desktop's
// services to them. Lives for the whole process.
class Delegate : public QObject
{
    Q_OBJECT
public:
    Delegate(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
             QObject* parent = nullptr);

    // Before applicationDidFinishLaunching; the updates owner outlives the delegate.
    void setUpdates(ReminderUpdates* updates) { m_updates = updates; }

    // The start-up sequence, once the event loop is about to run.
    void applicationDidFinishLaunching();
    // Once: asks for notification authorization and then restores the alerts (or says how to
    // allow them); reads the reminders database back and keeps reading it on every change.
    void prepareReminderServices();

    // Expires what is due and works out the countdown beside the bell; redraws only on a change.
    void refreshCountdownLabel();
    std::optional<QString> currentCountdownLabel() const { return m_currentCountdownLabel; }

    // An answer to an alert, handed over by the bridge on the main thread: a snooze makes a new
    // timer, a click asks for the panel.
    void handleNotificationAction(const QString& entryIdText, const QString& actionIdentifier);

    Timers& store() { return m_store; }
    bool clockRunning() const { return m_clock.isActive(); }

Q_SIGNALS:
    // The bell should show this countdown, or the plain bell when there is none.
    void countdownLabelChanged(const std::optional<QString>& label);
    // A click on an alert: the panel should open under the bell with its reminders page.
    void panelRequested();

private:
    void updateClockRunning();
    void applyLanguage();

    L10n& m_l10n;
    const Clock& m_time;
    Timers m_store;
    NotificationBridge m_notificationBridge;
    NotificationResponses m_responses;
    DurationTexts m_durationTexts;
    QTimer m_clock;
    std::optional<QString> m_currentCountdownLabel;
    bool m_reminderServicesPrepared = false;
    ReminderUpdates* m_updates = nullptr;
};
