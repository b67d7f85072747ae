/*
 * Runs a dbus-daemon together with the processes that talk over it, and ties their lifetimes
 * together. start() writes the configuration, launches the daemon and reads the address it prints;
 * connection(), peerEnvironment() and through them startPeer() depend on that address, so start()
 * must succeed first. startPeer() returns a raw pointer while m_peers keeps ownership, and
 * waitForName() tells it when a peer is ready. stop() takes everything down in order: peers,
 * connections, then the daemon.
 */
#include "privatesessionbus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

namespace {

// A test that crashes takes the bus and its peers along, instead of leaving them holding
// CTest's output open.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// A session bus with no <servicedir>: nothing gets activated behind the test's back.
const char* const configTemplate =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus() : m_dir(QStringLiteral("/tmp/brisvale-bus-XXXXXX")) {}

PrivateSessionBus::~PrivateSessionBus()
{
    // Runs while all members still exist. m_dir is declared first and so destroyed last, which
    // keeps the socket's folder in place until the daemon has been waited for.
    stop();
}

bool PrivateSessionBus::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("session.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QString::fromLatin1(configTemplate).arg(m_dir.path()).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    // Closing flushes the buffered text; the daemon started below must find the complete file.
    config.close();

    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the direct child of this process, so terminate(),
    // waitForFinished() and the parent-death signal all reach it. The configuration names only a
    // folder for the socket, so the actual address has to come from the daemon, printed to
    // descriptor 1.
    m_daemon.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    // Standard output then carries the address line alone, and standard error stays readable for
    // the failure message.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.setChildProcessModifier(dieWithParent);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Waits in slices of 100 ms for a whole line, for up to 10 seconds in total, and gives up
    // early if the daemon exits.
    while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: %1")
                      .arg(QString::fromUtf8(m_daemon.readAllStandardError()));
        stop();
        return false;
    }
    return true;
}

void PrivateSessionBus::stop()
{
    // stopPeer() erases the entry it is given, which is what ends this loop. The last peer started
    // goes first, and all of them go while the daemon is still running.
    while (!m_peers.empty())
        stopPeer(m_peers.back().get());
    for (const QString& name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    m_connectionNames.clear();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    m_address.clear();
}

QDBusConnection PrivateSessionBus::connection(const QString& name)
{
    // Connection names are process-wide: keep those of different buses apart.
    const QString fullName = name + u'@' + m_address;
    if (!m_connectionNames.contains(fullName))
        m_connectionNames.append(fullName);
    // For a name that is already connected Qt returns the existing connection, so repeated calls
    // with "test" share one sender while "test" and "name-watch" have separate ones.
    return QDBusConnection::connectToBus(m_address, fullName);
}

QProcessEnvironment PrivateSessionBus::peerEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QProcessEnvironment PrivateSessionBus::appEnvironment(const QString& home) const
{
    // Sets variables only; none of the folders below home is created here.
    QProcessEnvironment environment = peerEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QProcess* PrivateSessionBus::startPeer(const QString& program, const QStringList& arguments,
                                       const QString& busName, int timeoutMs)
{
    auto peer = std::make_unique<QProcess>();
    peer->setProgram(program);
    peer->setArguments(arguments);
    peer->setProcessEnvironment(peerEnvironment());
    peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output is discarded so that a chatty peer cannot clutter the test's own, while its errors
    // still show up there.
    peer->setStandardOutputFile(QProcess::nullDevice());
    peer->setChildProcessModifier(dieWithParent);
    peer->start();
    if (!peer->waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(program, peer->errorString());
        return nullptr;
    }
    QProcess* raw = peer.get();
    // Ownership moves to m_peers before the wait for the name, so that stopPeer() can find the
    // process if the name never appears.
    m_peers.push_back(std::move(peer));
    // The timeout applies to each wait separately: with the default 15000 a call can take about 30
    // seconds before it fails. Without a busName the peer counts as ready once its process has
    // started.
    if (!busName.isEmpty() && !waitForName(busName, true, timeoutMs)) {
        m_error = QStringLiteral("%1 did not take the name %2").arg(program, busName);
        stopPeer(raw);
        return nullptr;
    }
    return raw;
}

void PrivateSessionBus::stopPeer(QProcess* peer)
{
    const auto it =
        std::find_if(m_peers.begin(), m_peers.end(), [peer](const auto& p) { return p.get() == peer; });
    // Null, or a process this bus does not own, is ignored.
    if (it == m_peers.end())
        return;
    if (peer->state() != QProcess::NotRunning) {
        peer->terminate();
        if (!peer->waitForFinished(5000)) {
            peer->kill();
            peer->waitForFinished(5000);
        }
    }
    // Destroys the QProcess, so the pointer startPeer() returned must not be used after this.
    m_peers.erase(it);
}

bool PrivateSessionBus::waitForName(const QString& busName, bool owned, int timeoutMs)
{
    QDBusConnection bus = connection(QStringLiteral("name-watch"));
    // Polls with the event loop running, so objects served by this thread can still answer.
    // Without a connection interface() is null and the condition stays false for either value of
    // owned, which ends in a timeout.
    return QTest::qWaitFor(
        [&] { return bus.interface() && bus.interface()->isServiceRegistered(busName).value() == owned; },
        timeoutMs);
}
