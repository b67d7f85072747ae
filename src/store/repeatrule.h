#pragma once

#include "store/moment.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// How an entry repeats, kept as the value of an iCalendar RRULE ("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR")
// so that a rule written by another program survives exactly as it was written. The series starts
// at the entry's current due moment: COUNT counts that occurrence and those after it.
//
// Occurrences of the rules by the day and longer keep their wall-clock time in the local time
// zone (09:15 stays 09:15 across a change to summer time); those by the minute or hour are
// evenly spaced in real time.
class RepeatRule
{
public:
    // The rules the app offers; Elsewhere is any other rule libical reads, kept but not shown.
    enum class Kind { EveryMinutes, EveryHours, Daily, Weekdays, Weekly, Monthly, Elsewhere };

    // Every n minutes or hours; n is taken into 1 to mostInterval.
    static constexpr int mostInterval = 32767;
    static RepeatRule everyMinutes(int minutes);
    static RepeatRule everyHours(int hours);
    static RepeatRule daily();
    static RepeatRule weekdays(); // Monday to Friday
    static RepeatRule weekly();   // on the weekday of the first occurrence
    static RepeatRule monthly();  // on the day of the month of the first occurrence
    // None for Elsewhere, or an interval outside 1 to mostInterval.
    static std::optional<RepeatRule> make(Kind kind, int interval = 1);
    // Any RRULE value libical reads, with or without the "RRULE:" prefix; none otherwise.
    static std::optional<RepeatRule> parse(const QString& text);

    // A copy that ends after this many occurrences (from the current one, which counts), or after
    // the last occurrence on this local date. Setting one takes the other away.
    RepeatRule withCount(int count) const;
    RepeatRule withUntil(QDate lastDay) const;
    RepeatRule withoutEnd() const;

    Kind kind() const { return m_kind; }
    // The n of every n minutes or hours; 1 for the other kinds the app offers.
    int interval() const { return m_interval; }
    std::optional<int> count() const { return m_count; }
    // The last local date on which an occurrence may fall.
    std::optional<QDate> until() const { return m_until; }
    // The RRULE value, without the "RRULE:" prefix.
    QString text() const { return m_text; }

    struct Next
    {
        Moment due;
        // The rule from that occurrence on: a COUNT is lowered by the occurrences passed.
        QString rule;
    };
    // The first occurrence later than after, for a series whose current occurrence is current;
    // none when the series has no occurrence after it (COUNT or UNTIL reached).
    std::optional<Next> next(Moment current, Moment after) const;
    // The occurrences from current on, current first, at most limit of them.
    QList<Moment> occurrences(Moment current, int limit) const;

    bool operator==(const RepeatRule& other) const { return m_text == other.m_text; }

private:
    RepeatRule() = default;
    void classify();

    QString m_text;
    Kind m_kind = Kind::Elsewhere;
    int m_interval = 1;
    std::optional<int> m_count;
    std::optional<QDate> m_until;
};
