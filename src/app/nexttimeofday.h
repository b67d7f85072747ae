#pragma once

#include "store/moment.h"

#include <QDate>
#include <QTime>
#include <optional>

// The next moment at which the local clocks show a time of day: today when it is still ahead,
// otherwise tomorrow. Where the clocks go back and show it twice, the first of those still
// ahead; where they skip it, there is none, and skippedOn names the date.
struct NextTimeOfDay
{
    std::optional<Moment> moment;
    QDate skippedOn;
};

NextTimeOfDay nextTimeOfDay(Moment now, QTime timeOfDay);
