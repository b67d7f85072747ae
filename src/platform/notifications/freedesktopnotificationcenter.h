#pragma once

#include "alertsoundplayer.h"
#include "pendingalerts.h"
#include "pendingalertsfile.h"
#include "shownalert.h"
#include "store/notificationcenter.h"
#include "store/sleeplog.h"
#include "wallclocktimer.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class Clock;
class LogindSleepWatch;
class QDBusMessage;

// The notification centre of a Linux desktop: keeps the pending alerts itself (on disk, so they
// outlive the process), shows each at its wall-clock moment through org.freedesktop.Notifications
// and turns the server's answers into responses for its handler. Everything runs on the thread
// that made it; completions are called from its event loop.
class FreedesktopNotificationCenter final : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    // Sounds of the freedesktop sound theme: the alarm, and the heads-up before it.
    static inline const QString soundName = QStringLiteral("alarm-clock-elapsed");
    static inline const QString headsUpSoundName = QStringLiteral("message-new-instant");

    // Pending alerts are kept in stateDirectory/pending-alerts.json; those whose moment passed
    // while no process ran are shown as soon as the event loop runs. So are the notifications on
    // screen, whose answers still reach their entries after a restart while the same server runs.
    FreedesktopNotificationCenter(const Clock& clock, QString stateDirectory, QDBusConnection bus,
                                  QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    // $XDG_STATE_HOME/<app id> (XdgFolders says which folder stands for the variable).
    static QString defaultStateDirectory();
    // How long a failed write of the pending alerts waits before it is tried again.
    void setSaveRetryInterval(std::chrono::milliseconds interval) { m_saveRetryTimer.setInterval(interval); }
    // Plays the alerts' sounds when the server plays none; libcanberra unless one is given here.
    // Not owned.
    void setSoundPlayer(AlertSoundPlayer* player) { m_sound = player; }
    // Listens to logind on this bus (the system bus), so an alert that the computer slept through
    // says so, and what is due is shown as soon as it wakes.
    void watchSleep(QDBusConnection systemBus);
    const SleepLog& sleepLog() const { return m_sleeps; }

    // Granted exactly when a notification server answers on the bus. When none does, the completion
    // hears false at once and true later, when a server appears on the bus.
    void requestAuthorization(std::function<void(bool granted)> completion) override;
    void setCategories(const QList<NotificationCategory>& categories) override;
    void add(const NotificationRequest& request,
             std::function<void(const QString& error)> completion) override;
    void removePendingRequests(const QStringList& identifiers) override;
    void removeDeliveredNotifications(const QStringList& identifiers) override;
    void setResponseHandler(NotificationResponseHandler* handler) override { m_responseHandler = handler; }
    void setDefaultActionTitle(const QString& title) override { m_defaultActionTitle = title; }

    QStringList pendingIdentifiers() const { return m_pending.identifiers(); }
    // Alerts the server refused or did not answer, waiting for their next try.
    QStringList retryingIdentifiers() const { return m_retrying.keys(); }
    QString stateFilePath() const { return m_file.path(); }

Q_SIGNALS:
    // The server accepted the alert and gave it this id.
    void delivered(const QString& requestIdentifier, uint serverId);

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onNotificationClosed(const QDBusMessage& message);

private:
    // Writes the file soon, once for all changes made until then; then gets the error, or "".
    void save(std::function<void(const QString& error)> then = {});
    void writeFile();
    void rearm();
    void deliverDue();
    void send(const PendingAlert& alert);
    void onSendFinished(const PendingAlert& alert, quint64 serial, const QStringList& actionKeys, bool alarm,
                        const QString& sound, const QDBusMessage& reply);
    void queryCapabilities(std::function<void(bool answered)> done);
    void lookUpOwner();
    void onOwnerChanged(const QString& owner);
    void closeNotification(uint serverId);
    // The id of the bus, which tells a server ids were given on from one on a later bus.
    void askBusId();
    void restoreShown(const QList<ShownAlert>& shown);
    void retryLater(const PendingAlert& alert);
    void retryDue();
    void withdrawRetry(const QString& identifier);
    // The icon by name when the desktop can find it in its icon theme, otherwise as pixels.
    void addIcon(QString& appIcon, QVariantMap& hints);

    const Clock& m_clock;
    QDBusConnection m_bus;
    PendingAlertsFile m_file;
    PendingAlerts m_pending;
    WallClockTimer m_timer;
    QDBusServiceWatcher m_ownerWatcher;
    NotificationResponseHandler* m_responseHandler = nullptr;
    QHash<QString, QList<NotificationAction>> m_categories;
    QString m_defaultActionTitle;
    std::unique_ptr<AlertSoundPlayer> m_ownSound;
    AlertSoundPlayer* m_sound = nullptr;
    QString m_busId;

    QString m_owner;           // unique name of the server now, "" when none
    bool m_ownerKnown = false; // the first look-up or change has been heard
    quint64 m_ownerChanges = 0;
    std::optional<QStringList> m_capabilities; // of m_owner; asked again when it changes
    bool m_askingCapabilities = false;
    bool m_waitingForServer = false; // due alerts wait until a server appears

    quint64 m_nextSerial = 1;
    struct Sending
    {
        quint64 serial = 0;
        PendingAlert alert;
        bool withdrawn = false; // removed or replaced while on its way: not to come back
    };
    // Alerts whose Notify has not been answered yet, by identifier. Still written to the file, so
    // an alert is not lost if the process ends before the server has it.
    QHash<QString, Sending> m_sending;
    QSet<QString> m_closeWhenShown;
    QHash<uint, ShownAlert> m_shown;
    // Removed before the server was known to be the one that showed them.
    QList<ShownAlert> m_closeOnceOwnerKnown;

    struct Retry
    {
        PendingAlert alert;
        qint64 atMs = 0; // on m_retryClock
    };
    // Alerts the server refused or left unanswered; each is sent again after a growing pause.
    QHash<QString, Retry> m_retrying;
    QHash<QString, int> m_failures; // by identifier, until the server takes the alert
    QTimer m_retryTimer;
    QElapsedTimer m_retryClock;

    // Completions of requestAuthorization still hoping for a server.
    QList<std::function<void(bool)>> m_awaitingServer;
    std::optional<QImage> m_iconPixels;
    SleepLog m_sleeps;
    std::unique_ptr<LogindSleepWatch> m_sleepWatch;

    bool m_saveQueued = false;
    QList<std::function<void(const QString&)>> m_afterSave;
    // A write that failed (a full disk) is tried again while the problem lasts.
    QTimer m_saveRetryTimer;
};
