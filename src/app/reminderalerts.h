#pragma once

#include "notificationbridge.h"
#include "notificationresponses.h"

#include <QObject>

class Clock;
class EntryStore;
class L10n;

// The app's side of the desktop's alerts: the actions they offer, in the interface language;
// the permission to send them; and the answers, carried to the store on the main thread.
class ReminderAlerts : public QObject
{
    Q_OBJECT
public:
    ReminderAlerts(EntryStore& store, L10n& l10n, const Clock& clock, QObject* parent = nullptr);

    // After a snooze made a timer, the countdown is worked out again.
    void setRefreshCountdown(std::function<void()> refresh);
    // The centre hands its answers to us from now on.
    void listen();
    // The snooze actions and the click on an alert, in the current interface language.
    void applyLanguage();
    // Once: notification permission and the saved alerts, then the reminders database read back
    // at once and on every change.
    void prepare();
    // An answer to an alert: a snooze makes a new timer, a click asks for the panel.
    void handleAction(const QString& entryIdText, const QString& actionIdentifier);

Q_SIGNALS:
    // A click on an alert: the panel should open under the bell with its reminders page.
    void panelRequested();

private:
    EntryStore& m_store;
    L10n& m_l10n;
    NotificationBridge m_bridge;
    NotificationResponses m_responses;
    bool m_prepared = false;
};
