#pragma once

#include "store/moment.h"
#include "store/repeatrule.h"

#include <QString>
#include <optional>

struct TypedWords;

// A reminder read from words, as typed into the title prompt, the form or `--new`: "tea 4m",
// "call mom at 18:30", "in 2 hours pay rent", "stand up every 45m", "standup weekdays at 9:15".
// The time is read only at either end of the text, so a number inside a title stays in it.
struct TypedReminder
{
    QString title; // the rest of the text, trimmed; may be empty
    // Either a timer of this many seconds from now, or a reminder at this moment.
    std::optional<double> seconds;
    std::optional<Moment> due;
    std::optional<RepeatRule> repeat; // the series' first occurrence is the one above
    // Where the time's words are in the text, in UTF-16 code units.
    qsizetype timeStart = 0;
    qsizetype timeEnd = 0;

    // The moment it falls due, for now.
    Moment dueFrom(Moment now) const { return due ? *due : now + seconds.value_or(0.0); }
};

namespace TypedReminders {

// The longest timer or series interval read, and the most tokens the time's words may take.
inline constexpr double longestSeconds = 365.0 * 24 * 3600;
inline constexpr int longestTimeWords = 16;

// None when neither end of the text holds a time; moments are the next ones after now, in the
// local time zone (a time of day the clocks skip is taken on the next day that has it).
std::optional<TypedReminder> read(QStringView text, const TypedWords& words, Moment now);

} // namespace TypedReminders
