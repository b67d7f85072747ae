#pragma once

#include "store/moment.h"

#include <QTimeZone>
#include <optional>

// A reminder's due date as wall-clock fields, whole seconds only. Without a time zone the fields
// are floating: they mean that time wherever the user is, read in the current time zone.
struct DueDateComponents
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QTimeZone timeZone; // invalid when floating

    bool operator==(const DueDateComponents&) const = default;

    // The moment's fields in the current time zone, floating; sub-seconds are dropped.
    static DueDateComponents floatingFromMoment(Moment moment);
    // The moment's fields in UTC: the same moment in any time zone. Sub-seconds are dropped.
    static DueDateComponents utcFromMoment(Moment moment);
    // The moment the fields name; none when they name no date or time.
    std::optional<Moment> toMoment() const;
};
