/*
 * Brings up a private session bus, then gnome-keyring-daemon on it with its home, data and runtime
 * folders in a temporary folder, and last points this process's session bus address at that bus.
 * start() stops at the first step that fails and leaves the reason in m_error. stop() ends the
 * daemon before the bus it is connected to, and the destructor calls it.
 */
#include "keyringdaemon.h"

#include <QDir>

KeyringDaemon::~KeyringDaemon()
{
    stop();
}

bool KeyringDaemon::start()
{
    if (!m_bus.start()) {
        m_error = m_bus.errorString();
        return false;
    }
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = m_bus.peerEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted()) {
        m_error = m_daemon.errorString();
        return false;
    }
    // With --unlock the daemon reads the password up to the end of its input, so the channel has
    // to be closed, and a newline here would count as part of the password.
    m_daemon.write("test-keyring-password");
    m_daemon.closeWriteChannel();
    if (!m_bus.waitForName(QStringLiteral("org.freedesktop.secrets"))) {
        m_error = QStringLiteral("gnome-keyring-daemon did not take org.freedesktop.secrets");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    return true;
}

void KeyringDaemon::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    m_bus.stop();
}
