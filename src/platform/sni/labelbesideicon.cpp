/*
 * Decides whether the tray writes the label next to the icon by comparing process ids. A round
 * asks the bus daemon, without blocking, which process owns the watcher's name and which own the
 * label hosts' names; the last answer settles the result. A change of owner of a watched name
 * starts a new round, and shownChanged goes out when the result flips.
 */
#include "labelbesideicon.h"

#include "sniwatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

const QStringList& LabelBesideIcon::labelHostNames()
{
    static const QStringList names{QStringLiteral("org.gnome.Shell"),
                                   QStringLiteral("org.ayatana.indicator.application"),
                                   QStringLiteral("com.canonical.indicator.application")};
    return names;
}

LabelBesideIcon::LabelBesideIcon(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // Without a bus no round runs, m_names stays null and shown() keeps its initial false.
    if (!m_bus.isConnected())
        return;
    QStringList watched = labelHostNames();
    watched.prepend(SniWatcher::service);
    m_names = new QDBusServiceWatcher(this);
    m_names->setConnection(m_bus);
    m_names->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_names->setWatchedServices(watched);
    connect(m_names, &QDBusServiceWatcher::serviceOwnerChanged, this, &LabelBesideIcon::recheck);
    recheck();
}

// Starts a round from scratch but leaves m_shown alone, so the previous result stands until the
// new round is complete.
void LabelBesideIcon::recheck()
{
    const int generation = ++m_generation;
    m_watcherProcess = 0;
    m_hostProcesses.clear();
    QStringList names = labelHostNames();
    names.prepend(SniWatcher::service);
    m_waiting = int(names.size());
    for (const QString& name : names) {
        // The process, not the connection: Ayatana's service owns its two names on two connections.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        call << name;
        auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, generation, name](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    const QDBusPendingReply<uint> reply = *done;
                    // An error, as for a name without an owner, counts as process 0, so the round
                    // still reaches its end.
                    ownerProcessKnown(generation, name, reply.isError() ? 0 : reply.value());
                });
    }
}

void LabelBesideIcon::ownerProcessKnown(int generation, const QString& name, uint pid)
{
    if (generation != m_generation)
        return;
    if (name == SniWatcher::service)
        m_watcherProcess = pid;
    else if (pid != 0)
        m_hostProcesses.append(pid);
    if (--m_waiting > 0)
        return;
    // With the watcher in process 1200 and hosts in 1200 and 1350 this is true; with no watcher it
    // is false.
    setShown(m_watcherProcess != 0 && m_hostProcesses.contains(m_watcherProcess));
}

void LabelBesideIcon::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged(shown);
}
