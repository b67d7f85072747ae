/*
 * Derives an entry's alert identifiers from its id alone, so its alerts can be replaced or removed
 * without storing them.
 */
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
QStringList allRequests(const QUuid& entryId)
{
    return {dueRequest(entryId), advanceRequest(entryId)};
}

} // namespace NotificationIds
