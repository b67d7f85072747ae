#pragma once

#include "store/notificationcenter.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

// Carries the completion of one response into the main-thread step, and calls it at most once.
class NotificationCompletion
{
public:
    explicit NotificationCompletion(std::function<void()> callback) : m_callback(std::move(callback)) {}
    void call();

private:
    std::function<void()> m_callback;
    std::atomic_bool m_called = false;
};

// The notification centre's controller. Hands each answer to its owner on the main thread and
// completes it exactly once, whether or not the owner still exists.
class NotificationBridge final : public QObject, public NotificationResponseHandler
{
    Q_OBJECT
public:
    using ActionHandler = std::function<void(const QString& entryIdText, const QString& actionIdentifier)>;

    explicit NotificationBridge(QObject* parent = nullptr) : QObject(parent) {}

    // The owner is held weakly: once it is gone, answers are only completed. Main thread only.
    void setOwner(QObject* owner, ActionHandler handleNotificationAction);

    // May be called on any thread.
    void handleResponse(const NotificationResponse& response, std::function<void()> completion) override;

    // The entry an answer is about: "entryID" from the user info when it is text, else the
    // request's identifier (the same text for a due alert).
    static QString entryIdText(const NotificationResponse& response);

private:
    QPointer<QObject> m_owner;
    ActionHandler m_handler;
};
