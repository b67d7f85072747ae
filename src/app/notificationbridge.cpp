/*
 * Passes a notification answer, from whatever thread it arrives on, to the owner's handler through
 * the main event loop. The completion travels with the queued step and runs after the handler, or
 * alone when the bridge, owner or handler is missing.
 */
#include "notificationbridge.h"

#include "store/notificationids.h"

#include <QCoreApplication>
#include <memory>

void NotificationCompletion::call()
{
    // exchange returns the old value, so only the first caller sees false, even when two threads
    // call at once.
    if (!m_called.exchange(true) && m_callback)
        m_callback();
}

void NotificationBridge::setOwner(QObject* owner, ActionHandler handleNotificationAction)
{
    m_owner = owner;
    m_handler = std::move(handleNotificationAction);
}

QString NotificationBridge::entryIdText(const NotificationResponse& response)
{
    const QVariant entryId = response.userInfo.value(NotificationIds::userInfoEntryId);
    return entryId.typeId() == QMetaType::QString ? entryId.toString() : response.requestIdentifier;
}

void NotificationBridge::handleResponse(const NotificationResponse& response,
                                        std::function<void()> completion)
{
    auto wrapped = std::make_shared<NotificationCompletion>(std::move(completion));
    QPointer<NotificationBridge> self(this);
    // Captures copies of the texts, since the response may be gone when the step runs.
    auto step = [self, entryId = entryIdText(response), action = response.actionIdentifier, wrapped] {
        NotificationBridge* bridge = self.data();
        if (bridge && bridge->m_owner && bridge->m_handler)
            bridge->m_handler(entryId, action);
        wrapped->call();
    };
    // Queued on the application object rather than on the bridge, so the completion still runs
    // when the bridge is gone by then.
    if (!QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection))
        wrapped->call();
}
