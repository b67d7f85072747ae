#include "freedesktopnotificationcenter.h"

#include "store/clock.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <cmath>
#include <utility>

namespace {

const QString appName = QStringLiteral("Brisvale Reminder");
const QString capabilityActions = QStringLiteral("actions");
const QString capabilityBodyMarkup = QStringLiteral("body-markup");
constexpr uchar urgencyNormal = 1;
constexpr uchar urgencyCritical = 2;
constexpr int serverDefaultTimeout = -1;

// Errors that mean nobody serves the name now, so the alert waits for a server to appear.
bool isNoServer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

template <typename Handler>
void onReply(QDBusConnection& bus, const QDBusMessage& call, QObject* context, Handler handler)
{
    // Without a bus, Qt gives a call that never finishes; answer it with the error ourselves.
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            context,
            [reply =
                 call.createErrorReply(QDBusError::Disconnected, QStringLiteral("Not connected to a bus.")),
             handler = std::move(handler)]() mutable { handler(reply); },
            Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->reply());
                     });
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(const Clock& clock, QString stateDirectory,
                                                             QDBusConnection bus, QObject* parent)
    : QObject(parent), m_clock(clock), m_bus(std::move(bus)),
      m_file(stateDirectory + QStringLiteral("/pending-alerts.json")), m_pending(clock),
      m_ownerWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_timer, &WallClockTimer::fired, this, &FreedesktopNotificationCenter::deliverDue);
    connect(&m_ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { onOwnerChanged(owner); });
    // Any client may send these signals; the handlers take them only from the name's current
    // owner, and only about notifications it gave us.
    m_bus.connect(QString(), objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(QString(), objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(QDBusMessage)));
    lookUpOwner();

    const PendingAlertsFile::LoadResult loaded = m_file.load();
    if (!loaded.problem.isEmpty())
        qWarning("brisvale-reminder: pending alerts: %s", qPrintable(loaded.problem));
    for (const PendingAlert& alert : loaded.alerts)
        m_pending.restore(alert);
    rearm();
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    if (m_saveQueued)
        writeFile();
}

QString FreedesktopNotificationCenter::defaultStateDirectory()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/" BRISVALE_APP_ID);
}

void FreedesktopNotificationCenter::requestAuthorization(std::function<void(bool granted)> completion)
{
    queryCapabilities([completion = std::move(completion)](bool answered) { completion(answered); });
}

void FreedesktopNotificationCenter::setCategories(const QList<NotificationCategory>& categories)
{
    m_categories.clear();
    for (const NotificationCategory& category : categories)
        m_categories.insert(category.identifier, category.actions);
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request,
                                        std::function<void(const QString& error)> completion)
{
    if (!std::isfinite(request.triggerSeconds)) {
        QMetaObject::invokeMethod(
            this,
            [completion = std::move(completion)] {
                completion(QStringLiteral("The alert has no valid time."));
            },
            Qt::QueuedConnection);
        return;
    }
    m_pending.add(request);
    // A failed Notify of the replaced alert must not bring it back.
    if (const auto sending = m_sending.find(request.identifier); sending != m_sending.end())
        sending->withdrawn = true;
    rearm();
    // Completes once the alert is on disk, since only then does it outlive the process.
    save(std::move(completion));
}

void FreedesktopNotificationCenter::removePendingRequests(const QStringList& identifiers)
{
    bool changed = m_pending.remove(identifiers);
    for (const QString& identifier : identifiers) {
        if (const auto sending = m_sending.find(identifier);
            sending != m_sending.end() && !sending->withdrawn) {
            sending->withdrawn = true;
            changed = true;
        }
    }
    if (!changed)
        return;
    save();
    rearm();
}

void FreedesktopNotificationCenter::removeDeliveredNotifications(const QStringList& identifiers)
{
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (identifiers.contains(it->identifier)) {
            if (it->server == m_owner)
                closeNotification(it.key());
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& identifier : identifiers) {
        if (m_sending.contains(identifier))
            m_closeWhenShown.insert(identifier);
    }
}

void FreedesktopNotificationCenter::save(std::function<void(const QString& error)> then)
{
    if (then)
        m_afterSave.append(std::move(then));
    if (m_saveQueued)
        return;
    // One synced write for all the changes of this turn of the event loop: a store operation
    // makes several, and each write waits for the disk.
    m_saveQueued = true;
    QMetaObject::invokeMethod(this, &FreedesktopNotificationCenter::writeFile, Qt::QueuedConnection);
}

void FreedesktopNotificationCenter::writeFile()
{
    m_saveQueued = false;
    QList<PendingAlert> alerts = m_pending.alerts();
    for (const Sending& sending : std::as_const(m_sending)) {
        if (!sending.withdrawn && !m_pending.contains(sending.alert.request.identifier))
            alerts.append(sending.alert);
    }
    QString error;
    m_file.save(alerts, &error);
    const QList<std::function<void(const QString&)>> waiting = std::exchange(m_afterSave, {});
    if (waiting.isEmpty() && !error.isEmpty())
        qWarning("brisvale-reminder: pending alerts: %s", qPrintable(error));
    for (const auto& then : waiting)
        then(error);
}

void FreedesktopNotificationCenter::rearm()
{
    // While a server is awaited nothing can be shown, and due alerts must not spin the timer.
    const std::optional<Moment> next = m_pending.nextMoment();
    if (!next || m_waitingForServer || m_askingCapabilities)
        m_timer.disarm();
    else
        m_timer.arm(*next);
}

void FreedesktopNotificationCenter::deliverDue()
{
    if (m_waitingForServer || m_askingCapabilities || !m_pending.hasDue()) {
        rearm();
        return;
    }
    if (!m_capabilities) {
        m_askingCapabilities = true;
        rearm();
        queryCapabilities([this](bool answered) {
            m_askingCapabilities = false;
            // With an owner present the failure is the server's own; show the alerts plainly.
            if (!answered && m_owner.isEmpty())
                m_waitingForServer = true;
            else if (!answered)
                m_capabilities = QStringList();
            deliverDue();
        });
        return;
    }
    // The file keeps a sent alert until the server has answered (onSendFinished), which also
    // keeps the synced write off the way from the moment to the server.
    for (const PendingAlert& alert : m_pending.takeDue())
        send(alert);
    rearm();
}

void FreedesktopNotificationCenter::send(const PendingAlert& alert)
{
    const NotificationRequest& request = alert.request;
    const QStringList capabilities = m_capabilities.value_or(QStringList());

    QStringList actions;
    QStringList actionKeys;
    if (capabilities.contains(capabilityActions)) {
        actions << NotificationResponse::defaultActionIdentifier << request.title;
        for (const NotificationAction& action : m_categories.value(request.categoryIdentifier))
            actions << action.identifier << action.title;
        for (qsizetype i = 0; i < actions.size(); i += 2)
            actionKeys.append(actions.at(i));
    }

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(request.timeSensitive ? urgencyCritical : urgencyNormal));
    if (request.defaultSound)
        hints.insert(QStringLiteral("sound-name"), soundName);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(BRISVALE_APP_ID));

    // Titles are the user's own text: a server that reads markup must show them as written.
    const QString body =
        capabilities.contains(capabilityBodyMarkup) ? request.body.toHtmlEscaped() : request.body;

    // A notification still showing under the same identifier is replaced, not stacked.
    uint replacesId = 0;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->identifier == request.identifier && it->server == m_owner)
            replacesId = it.key();
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << appName << replacesId << QStringLiteral(BRISVALE_APP_ID) << request.title << body << actions
         << hints << serverDefaultTimeout;

    const quint64 serial = m_nextSerial++;
    m_sending.insert(request.identifier, {serial, alert});
    onReply(m_bus, call, this, [this, alert, serial, actionKeys](const QDBusMessage& reply) {
        onSendFinished(alert, serial, actionKeys, reply);
    });
}

void FreedesktopNotificationCenter::onSendFinished(const PendingAlert& alert, quint64 serial,
                                                   const QStringList& actionKeys, const QDBusMessage& reply)
{
    const QString& identifier = alert.request.identifier;
    // Not removed nor replaced while the call was out.
    bool stillWanted = false;
    if (const auto sending = m_sending.constFind(identifier);
        sending != m_sending.cend() && sending->serial == serial) {
        stillWanted = !sending->withdrawn;
        m_sending.erase(sending);
    }

    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_closeWhenShown.remove(identifier);
        if (!isNoServer(reply.errorName())) {
            qWarning("brisvale-reminder: the notification server did not show alert %s: %s",
                     qPrintable(identifier), qPrintable(reply.errorMessage()));
            save();
            return;
        }
        if (stillWanted && !m_pending.contains(identifier))
            m_pending.restore(alert);
        save();
        m_capabilities.reset();
        if (m_owner.isEmpty())
            m_waitingForServer = true;
        deliverDue();
        return;
    }

    const QVariant id = reply.arguments().value(0);
    if (id.typeId() != QMetaType::UInt || id.toUInt() == 0) {
        qWarning("brisvale-reminder: the notification server answered alert %s without an id",
                 qPrintable(identifier));
        save();
        return;
    }
    const uint serverId = id.toUInt();
    m_shown.insert(serverId, {identifier, alert.request.userInfo, actionKeys, reply.service()});
    if (m_closeWhenShown.remove(identifier)) {
        closeNotification(serverId);
        m_shown.remove(serverId);
    }
    Q_EMIT delivered(identifier, serverId);
    save();
}

void FreedesktopNotificationCenter::queryCapabilities(std::function<void(bool answered)> done)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("GetCapabilities"));
    onReply(m_bus, call, this, [this, done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done(false);
            return;
        }
        const QVariant capabilities = reply.arguments().value(0);
        m_capabilities =
            capabilities.typeId() == QMetaType::QStringList ? capabilities.toStringList() : QStringList();
        done(true);
    });
}

void FreedesktopNotificationCenter::lookUpOwner()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << serviceName;
    const quint64 changesBefore = m_ownerChanges;
    onReply(m_bus, call, this, [this, changesBefore](const QDBusMessage& reply) {
        // A change seen meanwhile is newer than this answer.
        if (m_ownerChanges != changesBefore || reply.type() != QDBusMessage::ReplyMessage)
            return;
        onOwnerChanged(reply.arguments().value(0).toString());
    });
}

void FreedesktopNotificationCenter::onOwnerChanged(const QString& owner)
{
    ++m_ownerChanges;
    if (owner == m_owner)
        return;
    m_owner = owner;
    // Ids are per server: those of a server that went away mean nothing to the next one.
    m_shown.removeIf([&owner](const auto& shown) { return shown.value().server != owner; });
    m_capabilities.reset();
    if (!owner.isEmpty()) {
        m_waitingForServer = false;
        deliverDue();
    }
}

void FreedesktopNotificationCenter::closeNotification(uint serverId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("CloseNotification"));
    call << serverId;
    m_bus.send(call);
}

void FreedesktopNotificationCenter::onActionInvoked(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service().isEmpty() || message.service() != m_owner || arguments.size() != 2 ||
        arguments.at(0).typeId() != QMetaType::UInt || arguments.at(1).typeId() != QMetaType::QString)
        return;
    const auto shown = m_shown.constFind(arguments.at(0).toUInt());
    const QString key = arguments.at(1).toString();
    if (shown == m_shown.cend() || shown->server != message.service() || !shown->actionKeys.contains(key))
        return;
    if (m_delegate)
        m_delegate->didReceiveResponse({key, shown->identifier, shown->userInfo}, [] {});
}

void FreedesktopNotificationCenter::onNotificationClosed(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service() != m_owner || arguments.isEmpty() || arguments.at(0).typeId() != QMetaType::UInt)
        return;
    const auto shown = m_shown.constFind(arguments.at(0).toUInt());
    if (shown != m_shown.cend() && shown->server == message.service())
        m_shown.erase(shown);
}
