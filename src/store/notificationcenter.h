#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

struct NotificationAction
{
    QString identifier;
    QString title;
};

struct NotificationCategory
{
    QString identifier;
    QList<NotificationAction> actions;
};

// One alert to show once, triggerSeconds after it was added.
struct NotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
    QString categoryIdentifier; // "" for none
    bool defaultSound = false;
    double triggerSeconds = 0.0;
    // Added to the body when the alert is shown more than a minute late, in the language it was
    // made in: for a reason not known, and after the computer slept. "" for none.
    QString lateNotice;
    QString lateAsleepNotice;
};

// The user's answer to a delivered alert.
struct NotificationResponse
{
    static inline const QString defaultActionIdentifier = QStringLiteral("default");

    QString actionIdentifier; // an action's identifier, or "default" for a click on the alert itself
    QString requestIdentifier;
    QVariantMap userInfo;
};

class NotificationResponseHandler
{
public:
    virtual ~NotificationResponseHandler() = default;
    // completion must be called exactly once.
    virtual void handleResponse(const NotificationResponse& response, std::function<void()> completion) = 0;
};

// The notification centre the store schedules its alerts with. Completions may run later than
// the call that started them; callers must not assume they run before the call returns.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;

    virtual void requestAuthorization(std::function<void(bool granted)> completion) = 0;
    virtual void setCategories(const QList<NotificationCategory>& categories) = 0;
    // The label of a click on the alert itself, for desktops that draw that click as a button.
    virtual void setDefaultActionTitle(const QString& title) = 0;
    // Adding a request with the identifier of a pending one replaces it. error is "" on success.
    virtual void add(const NotificationRequest& request,
                     std::function<void(const QString& error)> completion) = 0;
    // Identifiers that match nothing are ignored.
    virtual void removePendingRequests(const QStringList& identifiers) = 0;
    virtual void removeDeliveredNotifications(const QStringList& identifiers) = 0;
    virtual void setResponseHandler(NotificationResponseHandler* handler) = 0;
};
