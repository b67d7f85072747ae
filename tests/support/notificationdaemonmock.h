#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

class PrivateSessionBus;
class QProcess;

// python3-dbusmock's notification daemon on a private bus: it owns
// org.freedesktop.Notifications, records every call and emits signals on request.
class NotificationDaemonMock
{
public:
    explicit NotificationDaemonMock(PrivateSessionBus& bus) : m_bus(bus) {}
    ~NotificationDaemonMock() { stop(); }
    NotificationDaemonMock(const NotificationDaemonMock&) = delete;
    NotificationDaemonMock& operator=(const NotificationDaemonMock&) = delete;

    // capabilities: space-separated, as GetCapabilities will report them.
    bool start(const QString& capabilities = QStringLiteral("body actions sound persistence"));
    void stop();
    bool isRunning() const { return m_process != nullptr; }
    QString errorString() const { return m_error; }

    // The arguments of every recorded call of method, oldest first. Containers come back as
    // Qt types: "as" as QStringList, "a{sv}" as QVariantMap.
    QList<QVariantList> calls(const QString& method);
    bool clearCalls();
    // Replaces how the daemon answers method (python3-dbusmock's AddMethod: Python code that sees
    // args and self, and sets ret or raises). Calls are recorded as before.
    bool replaceMethod(const QString& method, const QString& inSignature, const QString& outSignature,
                       const QString& code);
    // Emitted by the daemon itself, so from the owner of the name.
    bool emitSignal(const QString& name, const QString& signature, const QVariantList& arguments);

private:
    QDBusConnection connection();

    PrivateSessionBus& m_bus;
    QProcess* m_process = nullptr;
    QString m_error;
};
