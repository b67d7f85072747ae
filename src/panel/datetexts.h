#pragma once

#include "store/moment.h"

#include <QString>

// Dates and times of day as the panel shows them, in the given locale and the local time zone.
namespace DateTexts {

// An abbreviated date and a short time, such as "Dec 16, 2026, 15:20".
QString dueText(Moment moment, const QString& localeName);
// An abbreviated date without the time, for the deadline editor.
QString dateText(Moment moment, const QString& localeName);
// A short time of day, such as "15:20" or "3:20 PM".
QString timeText(Moment moment, const QString& localeName);
// The name of the moment's day of the week, such as "Monday".
QString weekdayText(Moment moment, const QString& localeName);
// A whole number in the locale's digits.
QString numberText(int value, const QString& localeName);
// A whole number in the locale's digits, padded with its zero to two digits.
QString twoDigits(int value, const QString& localeName);
// Whether the locale's clock runs 1–12 (or 0–11) with a day period, as "3:05 PM", rather than 0–23.
bool usesTwelveHourClock(const QString& localeName);
// An hour of the day (0–23) as the locale's clock shows it on its own: "15", or "3 PM", "١١ ص".
QString hourText(int hour, const QString& localeName);

} // namespace DateTexts
