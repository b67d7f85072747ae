#pragma once

#include "privatesessionbus.h"

#include <QProcess>
#include <QTemporaryDir>

// gnome-keyring-daemon serving the Secret Service on a private bus, unlocked with a test password.
// While it runs, this process's session bus is that private bus.
class KeyringDaemon
{
public:
    ~KeyringDaemon();
    bool start();
    void stop();
    QString errorString() const { return m_error; }
    PrivateSessionBus& bus() { return m_bus; }

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcess m_daemon;
    QString m_error;
};
