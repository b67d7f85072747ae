#include "freedesktopnotificationcenter.h"

#include "canberrasoundplayer.h"
#include "logcategories.h"
#include "logindsleepwatch.h"
#include "store/clock.h"
#include "store/latealert.h"
#include "store/notificationids.h"
#include "xdgfolders.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <utility>

// The pixels of an icon as the image-data hint carries them: (iiibiiay), RGBA rows.
struct NotificationImage
{
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};
Q_DECLARE_METATYPE(NotificationImage)

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

namespace {

const QString appName = QStringLiteral("Brisvale Reminder");
const QString capabilityActions = QStringLiteral("actions");
const QString capabilityBodyMarkup = QStringLiteral("body-markup");
const QString capabilitySound = QStringLiteral("sound");
constexpr uchar urgencyNormal = 1;
constexpr uchar urgencyCritical = 2;
constexpr int serverDefaultTimeout = -1;
// The advance alert is a heads-up: it leaves the screen by itself, long before its alarm comes.
constexpr int advanceAlertExpiryMs = 60 * 1000;
// A busy server may answer Notify long after D-Bus's usual 25 s; its answer still names the
// notification the snooze buttons belong to, so it is waited for this long before a new try.
constexpr int notifyReplyTimeoutMs = 120 * 1000;
// Pauses between tries of an alert the server refused: 1 s, doubling, at most a minute.
constexpr qint64 firstRetryMs = 1000;
constexpr qint64 longestRetryMs = 60 * 1000;
constexpr int iconPixels = 64;

bool iconInstalled()
{
    const QStringList folders = QStringList{XdgFolders::dataHome()} + XdgFolders::dataDirs();
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder +
                              QStringLiteral("/icons/hicolor/scalable/apps/" BRISVALE_APP_ID ".svg")) ||
            QFileInfo::exists(folder + QStringLiteral("/icons/hicolor/48x48/apps/" BRISVALE_APP_ID ".png")))
            return true;
    }
    return false;
}

QImage renderIcon()
{
    QImageReader reader(QStringLiteral(":/brisvale/notifications/ReminderBrand.svg"));
    reader.setScaledSize(QSize(iconPixels, iconPixels));
    return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

// Errors that mean nobody serves the name now, so the alert waits for a server to appear.
bool isNoServer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

template <typename Handler>
void onReply(QDBusConnection& bus, const QDBusMessage& call, QObject* context, Handler handler,
             int timeoutMs = -1)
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
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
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
      m_ownerWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange),
      m_ownSound(std::make_unique<CanberraSoundPlayer>()), m_sound(m_ownSound.get())
{
    qDBusRegisterMetaType<NotificationImage>();
    m_retryClock.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &FreedesktopNotificationCenter::retryDue);
    m_saveRetryTimer.setSingleShot(true);
    m_saveRetryTimer.setInterval(std::chrono::seconds(30));
    connect(&m_saveRetryTimer, &QTimer::timeout, this, [this] { save(); });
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
    askBusId();

    const PendingAlertsFile::LoadResult loaded = m_file.load();
    if (!loaded.problem.isEmpty())
        qCWarning(lcNotifications, "pending alerts: %s", qPrintable(loaded.problem));
    for (const PendingAlert& alert : loaded.alerts)
        m_pending.restore(alert);
    restoreShown(loaded.shown);
    rearm();
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    if (m_saveQueued)
        writeFile();
}

void FreedesktopNotificationCenter::watchSleep(QDBusConnection systemBus)
{
    m_sleepWatch = std::make_unique<LogindSleepWatch>(m_clock, m_sleeps, std::move(systemBus));
    // The wall-clock timer fires on waking too; this also covers a clock that stood still.
    connect(m_sleepWatch.get(), &LogindSleepWatch::resumed, this, &FreedesktopNotificationCenter::deliverDue);
}

QString FreedesktopNotificationCenter::defaultStateDirectory()
{
    return XdgFolders::appStateFolder();
}

void FreedesktopNotificationCenter::requestAuthorization(std::function<void(bool granted)> completion)
{
    queryCapabilities([this, completion = std::move(completion)](bool answered) {
        completion(answered);
        // A session may start its notification server after the app (autostart races).
        if (!answered)
            m_awaitingServer.append(completion);
    });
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
    withdrawRetry(request.identifier);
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
        if (m_retrying.contains(identifier)) {
            withdrawRetry(identifier);
            changed = true;
        }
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
    bool changed = false;
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (identifiers.contains(it->identifier)) {
            if (it->server == m_owner)
                closeNotification(it.key());
            else if (!m_ownerKnown)
                m_closeOnceOwnerKnown.append(*it); // read back from the file, its server not yet confirmed
            it = m_shown.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        save();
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
    for (const Retry& retry : std::as_const(m_retrying)) {
        const QString& identifier = retry.alert.request.identifier;
        if (!m_pending.contains(identifier) && !m_sending.contains(identifier))
            alerts.append(retry.alert);
    }
    QList<ShownAlert> shown;
    for (const ShownAlert& notification : std::as_const(m_shown)) {
        if (!notification.bus.isEmpty())
            shown.append(notification);
    }
    std::sort(shown.begin(), shown.end(),
              [](const ShownAlert& a, const ShownAlert& b) { return a.serverId < b.serverId; });
    QString error;
    if (m_file.save(alerts, shown, &error))
        m_saveRetryTimer.stop();
    else if (!m_file.leftAlone())
        m_saveRetryTimer.start();
    const QList<std::function<void(const QString&)>> waiting = std::exchange(m_afterSave, {});
    if (waiting.isEmpty() && !error.isEmpty())
        qCWarning(lcNotifications, "pending alerts: %s", qPrintable(error));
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
    // An alert with answers is the alarm itself; one without is the heads-up before it.
    const bool alarm = !request.categoryIdentifier.isEmpty();

    QStringList actions;
    QStringList actionKeys;
    if (capabilities.contains(capabilityActions)) {
        // Servers that draw the click on the alert as a button show this label on it.
        actions << NotificationResponse::defaultActionIdentifier
                << (m_defaultActionTitle.isEmpty() ? request.title : m_defaultActionTitle);
        for (const NotificationAction& action : m_categories.value(request.categoryIdentifier))
            actions << action.identifier << action.title;
        for (qsizetype i = 0; i < actions.size(); i += 2)
            actionKeys.append(actions.at(i));
    }

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(alarm ? urgencyCritical : urgencyNormal));
    // A server that plays no sounds leaves the sound to us; we say so, for servers that would
    // play one of their own anyway.
    QString sound;
    if (request.defaultSound) {
        hints.insert(QStringLiteral("sound-name"), soundName);
        if (!capabilities.contains(capabilitySound) && m_sound) {
            sound = alarm ? soundName : headsUpSoundName;
            hints.insert(QStringLiteral("suppress-sound"), true);
        }
    }
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(BRISVALE_APP_ID));
    QString appIcon;
    addIcon(appIcon, hints);

    const QString plainBody =
        LateAlert::body(request, LateAlert::judge(alert.moment, m_clock.now(), m_sleeps));
    // Titles are the user's own text: a server that reads markup must show them as written.
    const QString body = capabilities.contains(capabilityBodyMarkup) ? plainBody.toHtmlEscaped() : plainBody;

    // A notification still showing under the same identifier is replaced, not stacked; so is the
    // heads-up of the same entry when its alarm comes.
    const QString entry = request.userInfo.value(NotificationIds::userInfoEntryId).toString();
    const auto sameEntryHeadsUp = [&](const QString& identifier, const QVariantMap& userInfo, bool isAlarm) {
        return alarm && !isAlarm && !entry.isEmpty() && identifier != request.identifier &&
               userInfo.value(NotificationIds::userInfoEntryId).toString() == entry;
    };
    uint replacesId = 0;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->server == m_owner &&
            (it->identifier == request.identifier ||
             (replacesId == 0 && sameEntryHeadsUp(it->identifier, it->userInfo, it->alarm))))
            replacesId = it.key();
    }
    // A heads-up still on its way is closed as soon as the server has it, and one waiting for
    // another try is too late now.
    for (const Sending& sending : std::as_const(m_sending)) {
        const NotificationRequest& other = sending.alert.request;
        if (sameEntryHeadsUp(other.identifier, other.userInfo, !other.categoryIdentifier.isEmpty()))
            m_closeWhenShown.insert(other.identifier);
    }
    m_retrying.removeIf([&](const auto& retry) {
        const NotificationRequest& other = retry.value().alert.request;
        const bool late =
            sameEntryHeadsUp(other.identifier, other.userInfo, !other.categoryIdentifier.isEmpty());
        if (late)
            m_failures.remove(other.identifier);
        return late;
    });

    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << appName << replacesId << appIcon << request.title << body << actions << hints
         << (alarm ? serverDefaultTimeout : advanceAlertExpiryMs);

    const quint64 serial = m_nextSerial++;
    m_sending.insert(request.identifier, {serial, alert});
    onReply(
        m_bus, call, this,
        [this, alert, serial, actionKeys, alarm, sound](const QDBusMessage& reply) {
            onSendFinished(alert, serial, actionKeys, alarm, sound, reply);
        },
        notifyReplyTimeoutMs);
}

void FreedesktopNotificationCenter::addIcon(QString& appIcon, QVariantMap& hints)
{
    if (iconInstalled()) {
        appIcon = QStringLiteral(BRISVALE_APP_ID);
        return;
    }
    if (!m_iconPixels)
        m_iconPixels = renderIcon();
    if (m_iconPixels->isNull())
        return;
    NotificationImage image;
    image.width = m_iconPixels->width();
    image.height = m_iconPixels->height();
    image.rowStride = static_cast<int>(m_iconPixels->bytesPerLine());
    image.data = QByteArray(reinterpret_cast<const char*>(m_iconPixels->constBits()),
                            static_cast<qsizetype>(m_iconPixels->sizeInBytes()));
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
}

void FreedesktopNotificationCenter::onSendFinished(const PendingAlert& alert, quint64 serial,
                                                   const QStringList& actionKeys, bool alarm,
                                                   const QString& sound, const QDBusMessage& reply)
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
            // Refused or never answered: the alarm must still come, so it is tried again.
            qCWarning(lcNotifications, "the notification server did not show alert %s (%s); trying again",
                      qPrintable(identifier), qPrintable(reply.errorMessage()));
            if (stillWanted && !m_pending.contains(identifier))
                retryLater(alert);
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
        qCWarning(lcNotifications, "the notification server answered alert %s without an id",
                  qPrintable(identifier));
        save();
        return;
    }
    const uint serverId = id.toUInt();
    m_failures.remove(identifier);
    m_shown.insert(serverId, {serverId, identifier, alert.request.userInfo, actionKeys, reply.service(),
                              m_busId, alarm});
    if (m_closeWhenShown.remove(identifier)) {
        closeNotification(serverId);
        m_shown.remove(serverId);
    } else if (!sound.isEmpty() && m_sound) {
        // Heard with the alert the user sees, once, whatever tries it took to show it.
        m_sound->play(sound);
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
    m_ownerKnown = true;
    for (const ShownAlert& notification : std::exchange(m_closeOnceOwnerKnown, {})) {
        if (notification.server == owner)
            closeNotification(notification.serverId);
    }
    if (owner == m_owner)
        return;
    m_owner = owner;
    // Ids are per server: those of a server that went away mean nothing to the next one.
    if (m_shown.removeIf([&owner](const auto& shown) { return shown.value().server != owner; }) > 0)
        save();
    m_capabilities.reset();
    if (!owner.isEmpty()) {
        m_waitingForServer = false;
        deliverDue();
        if (!m_awaitingServer.isEmpty()) {
            queryCapabilities([this](bool answered) {
                if (!answered)
                    return;
                for (const auto& completion : std::exchange(m_awaitingServer, {}))
                    completion(true);
            });
        }
    }
}

void FreedesktopNotificationCenter::retryLater(const PendingAlert& alert)
{
    const QString& identifier = alert.request.identifier;
    const int failures = ++m_failures[identifier];
    const qint64 pause = std::min(longestRetryMs, firstRetryMs << std::min(failures - 1, 16));
    m_retrying.insert(identifier, {alert, m_retryClock.elapsed() + pause});
    retryDue();
}

void FreedesktopNotificationCenter::retryDue()
{
    const qint64 now = m_retryClock.elapsed();
    qint64 next = -1;
    bool any = false;
    for (auto it = m_retrying.begin(); it != m_retrying.end();) {
        if (it->atMs <= now) {
            if (!m_pending.contains(it.key()))
                m_pending.restore(it->alert); // its moment has passed: due at once
            any = true;
            it = m_retrying.erase(it);
        } else {
            next = next < 0 ? it->atMs : std::min(next, it->atMs);
            ++it;
        }
    }
    if (next >= 0)
        m_retryTimer.start(static_cast<int>(next - now));
    if (any)
        deliverDue();
}

void FreedesktopNotificationCenter::withdrawRetry(const QString& identifier)
{
    m_retrying.remove(identifier);
    m_failures.remove(identifier);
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
    const uint serverId = shown.key();
    const NotificationResponse response{key, shown->identifier, shown->userInfo};
    // Answered: it has done its work, and a server may leave it on screen otherwise. The same goes
    // for an alert whose entry is gone, which the handler leaves alone.
    m_shown.erase(shown);
    closeNotification(serverId);
    save();
    if (m_responseHandler)
        m_responseHandler->handleResponse(response, [] {});
}

void FreedesktopNotificationCenter::onNotificationClosed(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service() != m_owner || arguments.isEmpty() || arguments.at(0).typeId() != QMetaType::UInt)
        return;
    const auto shown = m_shown.constFind(arguments.at(0).toUInt());
    if (shown != m_shown.cend() && shown->server == message.service()) {
        m_shown.erase(shown);
        save();
    }
}

void FreedesktopNotificationCenter::askBusId()
{
    if (!m_bus.isConnected())
        return;
    // Asked once, of the bus daemon itself, which answers at once: the notifications read back
    // from the file are matched against it before any signal about them can arrive.
    const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    if (reply.type() == QDBusMessage::ReplyMessage)
        m_busId = reply.arguments().value(0).toString();
}

void FreedesktopNotificationCenter::restoreShown(const QList<ShownAlert>& shown)
{
    // Those from an earlier bus are gone with it. Those of a server that has gone since are
    // dropped when its owner is known (onOwnerChanged).
    bool dropped = false;
    for (const ShownAlert& notification : shown) {
        if (!m_busId.isEmpty() && notification.bus == m_busId)
            m_shown.insert(notification.serverId, notification);
        else
            dropped = true;
    }
    if (dropped)
        save();
}
