#include "store/notificationids.h"

#include "store/entry.h"

namespace NotificationIds {

QString dueRequest(const QUuid& entryId)
{
    return Entry::canonicalIdText(entryId);
}
QString advanceRequest(const QUuid& entryId)
{
    return dueRequest(entryId) + advanceSuffix;
}
QString retiredRequest(const QUuid& entryId)
{
    return dueRequest(entryId) + retiredSuffix;
}
QStringList allRequests(const QUuid& entryId)
{
    return {dueRequest(entryId), advanceRequest(entryId), retiredRequest(entryId)};
}

} // namespace NotificationIds
