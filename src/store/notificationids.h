#pragma once

#include <QStringList>
#include <QUuid>

// Every identifier the alerts carry, made in one place.
namespace NotificationIds {

inline const QString category = QStringLiteral("zaved");
inline const QString actionFiveMinutes = QStringLiteral("five");
inline const QString actionHour = QStringLiteral("hour");
inline const QString actionTomorrow = QStringLiteral("tomorrow");
// Beside the snoozes: the entry, and its to-do while syncing, are done.
inline const QString actionDone = QStringLiteral("done");
inline const QString userInfoEntryId = QStringLiteral("entryID");

inline const QString advanceSuffix = QStringLiteral(".fiveMinutes");

QString dueRequest(const QUuid& entryId);
QString advanceRequest(const QUuid& entryId);
// The due and advance identifiers, in that order.
QStringList allRequests(const QUuid& entryId);

} // namespace NotificationIds
