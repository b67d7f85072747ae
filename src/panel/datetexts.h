#pragma once

#include "store/moment.h"

#include <QString>

// Dates and times of day as the panel shows them, in the given locale and the local time zone.
namespace DateTexts {

// An abbreviated date and a short time, such as "Dec 16, 2026, 15:20".
QString dueText(Moment moment, const QString& localeName);
// An abbreviated date without the time, for the deadline editor.
QString dateText(Moment moment, const QString& localeName);
// A whole number in the locale's digits, padded with its zero to two digits.
QString twoDigits(int value, const QString& localeName);

} // namespace DateTexts
