/*
 * Logs each request in calls before acting on it, so adds that fail are recorded too but never
 * become pending. Completions run before add() returns.
 */
#include "recordingnotificationcenter.h"

void RecordingNotificationCenter::add(const NotificationRequest& request,
                                      std::function<void(const QString&)> completion)
{
    calls.append({QStringLiteral("add"), {request.identifier}});
    if (failAddsWith.isEmpty())
        pending.insert(request.identifier, request);
    completion(failAddsWith);
}

void RecordingNotificationCenter::removePendingRequests(const QStringList& identifiers)
{
    calls.append({QStringLiteral("removePending"), identifiers});
    for (const QString& id : identifiers)
        pending.remove(id);
}

void RecordingNotificationCenter::removeDeliveredNotifications(const QStringList& identifiers)
{
    // Delivered notifications are not modelled, so only the call is kept.
    calls.append({QStringLiteral("removeDelivered"), identifiers});
}
