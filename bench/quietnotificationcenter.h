#pragma once

#include "store/notificationcenter.h"

// Accepts every request and does nothing, so only the measured code's own cost is counted.
class QuietNotificationCenter final : public NotificationCenter
{
public:
    void requestAuthorization(std::function<void(bool)> completion) override { completion(true); }
    void setCategories(const QList<NotificationCategory>&) override {}
    void setDefaultActionTitle(const QString&) override {}
    void add(const NotificationRequest&, std::function<void(const QString&)> completion) override
    {
        completion(QString());
    }
    void removePendingRequests(const QStringList&) override {}
    void removeDeliveredNotifications(const QStringList&) override {}
    void setResponseHandler(NotificationResponseHandler*) override {}
};
