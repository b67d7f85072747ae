#pragma once

#include "store/notificationcenter.h"

#include <QMap>

// Records what the store asks of the notification centre and keeps the pending requests the
// way the real centre does: an add with a pending identifier replaces it.
class RecordingNotificationCenter final : public NotificationCenter
{
public:
    struct Call
    {
        QString operation; // "add", "removePending", "removeDelivered"
        QStringList identifiers;
    };

    void requestAuthorization(std::function<void(bool)> completion) override
    {
        completion(grantAuthorization);
    }
    void setCategories(const QList<NotificationCategory>& list) override { categories = list; }
    void setDefaultActionTitle(const QString& title) override { defaultActionTitle = title; }
    void add(const NotificationRequest& request, std::function<void(const QString&)> completion) override;
    void removePendingRequests(const QStringList& identifiers) override;
    void removeDeliveredNotifications(const QStringList& identifiers) override;
    void setResponseHandler(NotificationResponseHandler* d) override { handler = d; }

    QStringList pendingIdentifiers() const { return pending.keys(); }

    bool grantAuthorization = true;
    QString failAddsWith; // when set, every add completes with this error
    QMap<QString, NotificationRequest> pending;
    QList<Call> calls;
    QList<NotificationCategory> categories;
    QString defaultActionTitle;
    NotificationResponseHandler* handler = nullptr;
};
