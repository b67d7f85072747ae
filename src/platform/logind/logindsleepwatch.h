#pragma once

#include <QDBusConnection>
#include <QObject>

class Clock;
class QDBusMessage;
class SleepLog;

// Hears from logind (org.freedesktop.login1 on the system bus) when the computer goes to sleep and
// wakes, and writes it into a SleepLog. Where no logind runs nothing is heard, and the log stays
// empty.
class LogindSleepWatch final : public QObject
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.login1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.login1.Manager");

    // log is not owned and must outlive the watch.
    LogindSleepWatch(const Clock& clock, SleepLog& log, QDBusConnection systemBus, QObject* parent = nullptr);

Q_SIGNALS:
    void resumed();

private Q_SLOTS:
    void onPrepareForSleep(const QDBusMessage& message);

private:
    const Clock& m_clock;
    SleepLog& m_log;
    QDBusConnection m_bus;
};
