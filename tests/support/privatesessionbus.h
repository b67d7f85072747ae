#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A dbus-daemon of the test's own, listening in a temporary folder. It offers no activatable
// services, so nothing installed on the machine (a notification server, say) can answer on it.
// Stopping it, or destroying it, stops every peer started through it first.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool start();
    void stop();
    QString address() const { return m_address; }
    QString errorString() const { return m_error; }

    // A connection of its own to this bus; each name gives a separate connection (and sender).
    QDBusConnection connection(const QString& name = QStringLiteral("test"));
    // The environment for a peer: this bus as the session bus, no display.
    QProcessEnvironment peerEnvironment() const;
    // The same for the app itself, living in home: its XDG folders (config, state, data,
    // runtime) below it, and no display but Qt's offscreen one.
    QProcessEnvironment appEnvironment(const QString& home) const;

    // Starts a peer and waits until it owns busName (when given). Owned by the bus helper.
    QProcess* startPeer(const QString& program, const QStringList& arguments,
                        const QString& busName = QString(), int timeoutMs = 15000);
    // Ends the peer with SIGTERM (SIGKILL if it lingers) and waits until it is gone.
    void stopPeer(QProcess* peer);

    // Waits until busName has an owner (or none, when owned is false).
    bool waitForName(const QString& busName, bool owned = true, int timeoutMs = 15000);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connectionNames;
    std::vector<std::unique_ptr<QProcess>> m_peers;
};
