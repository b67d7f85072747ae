/*
 * Asks the bus who owns the watcher's name, follows later changes of owner, and asks each watcher
 * whether it has a host. Answers arrive asynchronously and end in setState, which stores them and
 * reports changes. A new owner is announced through watcherStarted first, so that items can
 * register while the host question is still open.
 */
#include "sniwatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

SniWatcher::SniWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // Without a bus there is no answer to wait for, so the state is settled at once as absent,
    // with no signal.
    if (!m_bus.isConnected()) {
        m_settled = true;
        return;
    }
    m_serviceWatcher =
        new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    // The signals serve as a prompt to ask again: one host leaving does not mean that none
    // remains. The connection is made by name, so askHost must stay a slot without arguments.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(service, path, watcherInterface, QString::fromLatin1(signal), this, SLOT(askHost()));

    // The service watcher reports changes, not the present owner, so that is asked for separately.
    // Watching starts first, so an owner that appears in between is not missed.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << service;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QString> reply = *done;
        // The bus answers with an error when nobody owns the name; that becomes an empty owner,
        // meaning no watcher.
        ownerChanged(reply.isError() ? QString() : reply.value());
    });
}

void SniWatcher::ownerChanged(const QString& owner)
{
    if (owner.isEmpty()) {
        setState(false, false);
        return;
    }
    // Set before the signal, so handlers already see a watcher present.
    m_watcherPresent = true;
    Q_EMIT watcherStarted();
    askHost();
}

void SniWatcher::askHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (reply.isError()) {
            // Gone meanwhile, or a watcher that does not say: the name's owner decides.
            setState(m_watcherPresent, false);
            return;
        }
        setState(true, reply.value().variant().toBool());
    });
}

void SniWatcher::setState(bool watcher, bool host)
{
    // The first answer is reported even if it is false for both, so a listener waiting to decide
    // learns that there is no watcher.
    const bool changedNow = watcher != m_watcherPresent || host != m_hostPresent || !m_settled;
    m_watcherPresent = watcher;
    m_hostPresent = host;
    m_settled = true;
    if (changedNow)
        Q_EMIT changed();
}
