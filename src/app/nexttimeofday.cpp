#include "nexttimeofday.h"

#include <QList>
#include <algorithm>

namespace {

// Every moment, earliest first, at which the local clocks show this date and time: none in a
// gap, two in an overlap. QDateTime picks one of them by itself, and moves a skipped time on.
QList<qint64> occurrences(QDate date, QTime time)
{
    const qint64 asIfUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The offsets in force around that day; a zone changes at most once in that span.
    QList<int> offsets;
    for (const qint64 probe : {asIfUtc - 86400, asIfUtc, asIfUtc + 86400}) {
        const int offset = QDateTime::fromSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        if (!offsets.contains(offset))
            offsets.append(offset);
    }
    QList<qint64> found;
    for (const int offset : std::as_const(offsets)) {
        const qint64 candidate = asIfUtc - offset;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(candidate, Qt::LocalTime);
        if (local.date() == date && local.time() == time && !found.contains(candidate))
            found.append(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

NextTimeOfDay nextTimeOfDay(Moment now, QTime timeOfDay)
{
    const QDateTime local = now.toDateTime().toLocalTime();
    for (const QDate date : {local.date(), local.date().addDays(1)}) {
        const QList<qint64> moments = occurrences(date, timeOfDay);
        // A skipped time of today is still ahead when the clocks have not yet reached it.
        if (moments.isEmpty() && (date != local.date() || local.time() < timeOfDay))
            return {std::nullopt, date};
        for (const qint64 seconds : moments) {
            const Moment moment = Moment::fromUnixSeconds(static_cast<double>(seconds));
            if (moment > now)
                return {moment, {}};
        }
    }
    return {};
}
