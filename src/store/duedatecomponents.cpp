/*
 * Converts between moments and calendar fields. Both factories split a moment into whole-second
 * fields, one in local time and one in UTC, and only the latter sets timeZone; toMoment reads that
 * field to choose the zone, so it must travel with the others.
 */
#include "store/duedatecomponents.h"

#include <cmath>

DueDateComponents DueDateComponents::floatingFromMoment(Moment moment)
{
    // A plain cast would round towards zero: half a second before 1970 is -0.5, which floor takes
    // to -1 and a cast to 0.
    const auto seconds = static_cast<qint64>(std::floor(moment.unixSeconds()));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    DueDateComponents components;
    components.year = date.year();
    components.month = date.month();
    components.day = date.day();
    components.hour = time.hour();
    components.minute = time.minute();
    components.second = time.second();
    return components;
}

DueDateComponents DueDateComponents::utcFromMoment(Moment moment)
{
    const auto seconds = static_cast<qint64>(std::floor(moment.unixSeconds()));
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    DueDateComponents components;
    components.year = utc.date().year();
    components.month = utc.date().month();
    components.day = utc.date().day();
    components.hour = utc.time().hour();
    components.minute = utc.time().minute();
    components.second = utc.time().second();
    // Without this, toMoment would read the UTC fields as local time.
    components.timeZone = QTimeZone::utc();
    return components;
}

std::optional<Moment> DueDateComponents::toMoment() const
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Default fields fail here, since QDate has no year 0; so does an hour of 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime dateTime =
        timeZone.isValid() ? QDateTime(date, time, timeZone) : QDateTime(date, time, Qt::LocalTime);
    if (!dateTime.isValid())
        return std::nullopt;
    return Moment::fromDateTime(dateTime);
}
