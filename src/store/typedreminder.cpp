/*
 * Finds a time at the end or the start of a typed text and takes the rest as the title.
 * TypedReminders::read() tries runs of tokens, the longest first; SliceReader must use up a whole
 * run to make a Reading of it, and resolve() checks that the pieces go together and turns them
 * into seconds or a moment. A run refused at either stage gives way to the next shorter one. The
 * Reading is thus only a collection of words understood so far, and contradictions such as a
 * duration with a time of day are left to resolve().
 */
#include "store/typedreminder.h"

#include "store/typedwords.h"

#include <QDateTime>
#include <QTime>

namespace {

using Token = TypedWords::Token;
using Phrase = TypedWords::Phrase;

enum class Series { None, Daily, Weekdays, Weekly };

// What the words of the time said, before they are checked against each other.
struct Reading
{
    std::optional<qint64> duration;
    bool every = false; // the duration is a series' interval
    std::optional<QTime> clock;
    std::optional<int> dayOffset; // today 0, tomorrow 1
    std::optional<int> weekday;   // Monday 0 … Sunday 6, the next such day
    Series series = Series::None;
    int seriesWeekday = -1;
};

// Reads the tokens from begin up to, not including, end. It keeps references to the token list and
// the words, so both must outlive it.
class SliceReader
{
public:
    SliceReader(const QList<Token>& tokens, qsizetype begin, qsizetype end, const TypedWords& words)
        : m_tokens(tokens), m_pos(begin), m_end(end), m_words(words)
    {
    }

    // One unread token fails the whole run. A step that succeeds takes at least one token, so the
    // loop ends.
    std::optional<Reading> read()
    {
        Reading r;
        while (m_pos < m_end) {
            if (!step(r))
                return std::nullopt;
        }
        return r;
    }

private:
    // Reads one piece of the time into r, or puts the position back and fails. The order of the
    // attempts matters: phrases with a leading word come before bare ones, and a time of day
    // before a bare duration. Each kind is read once, so a second one fails the run.
    bool step(Reading& r)
    {
        const qsizetype start = m_pos;
        const auto undo = [&] {
            m_pos = start;
            return false;
        };
        // The leading word counts only with a duration after it; otherwise it is given back for
        // the attempts below.
        if (!r.duration && match(m_words.in)) {
            if ((r.duration = duration()))
                return true;
            undo();
        }
        if (match(m_words.every)) {
            // "every 45m" lands in duration with the flag set, while "every day" has no number and
            // goes on to the series below.
            if (!r.duration && r.series == Series::None && (r.duration = duration())) {
                r.every = true;
                return true;
            }
            // A run holds one series at most, whether by interval or by day.
            if (r.series != Series::None || r.every)
                return undo();
            if (match(m_words.day))
                r.series = Series::Daily;
            else if (match(m_words.weekday))
                r.series = Series::Weekdays;
            else if (const int day = weekdayName(m_words.weekdayNames); day >= 0)
                r.seriesWeekday = day;
            else
                return undo();
            if (r.seriesWeekday >= 0)
                r.series = Series::Weekly;
            return true;
        }
        if (r.series == Series::None && !r.every) {
            if (match(m_words.daily)) {
                r.series = Series::Daily;
                return true;
            }
            if (match(m_words.weekdays)) {
                r.series = Series::Weekdays;
                return true;
            }
            // A name that is a series by itself, such as "mondays", needs no "every" before it.
            if (const int day = weekdayName(m_words.everyWeekdayNames); day >= 0) {
                r.series = Series::Weekly;
                r.seriesWeekday = day;
                return true;
            }
        }
        // Tried before the bare duration, and it leaves that alone: in "1h30m" the "h" joins hour
        // and minutes only after "at", so the clock is refused and the duration gets the tokens.
        // "at 1h30" is half past one.
        if (!r.clock) {
            const bool at = match(m_words.at);
            if ((r.clock = clock(at)))
                return true;
            undo();
        }
        if (!r.dayOffset && !r.weekday) {
            if (match(m_words.today)) {
                r.dayOffset = 0;
                return true;
            }
            if (match(m_words.tomorrow)) {
                r.dayOffset = 1;
                return true;
            }
            // Optional, so the result is not looked at; undo() gives the word back when no weekday
            // follows.
            match(m_words.on);
            if (const int day = weekdayName(m_words.weekdayNames); day >= 0) {
                r.weekday = day;
                return true;
            }
            undo();
        }
        if (!r.duration && (r.duration = duration()))
            return true;
        return undo();
    }

    // The longest of the phrases that the tokens at the position spell; taken when found.
    bool match(const QList<Phrase>& phrases)
    {
        // Starting from zero also keeps an empty phrase from matching. The longest wins so that
        // "a.m.", which is four tokens, is taken whole and leaves no full stop behind to fail the
        // run.
        qsizetype longest = 0;
        for (const Phrase& phrase : phrases) {
            if (phrase.size() <= longest || phrase.size() > m_end - m_pos)
                continue;
            bool same = true;
            for (qsizetype i = 0; same && i < phrase.size(); ++i)
                same = m_tokens.at(m_pos + i).folded == phrase.at(i);
            if (same)
                longest = phrase.size();
        }
        m_pos += longest;
        return longest > 0;
    }

    int weekdayName(const QList<Phrase> (&names)[7])
    {
        for (int day = 0; day < 7; ++day) {
            if (match(names[day]))
                return day;
        }
        return -1;
    }

    std::optional<int> number()
    {
        // The article counts as a number, so "an hour" is 3600 seconds.
        if (m_pos < m_end && m_tokens.at(m_pos).number >= 0)
            return m_tokens.at(m_pos++).number;
        if (match(m_words.one))
            return 1;
        return std::nullopt;
    }

    // Numbers each with a unit: "2 hours 30 minutes", "1h30m", each unit once.
    std::optional<qint64> duration()
    {
        // "1h30m" gives 1 * 3600 + 30 * 60 = 5400. The sum is 64-bit because six digits of hours,
        // 999999 * 3600, do not fit in 32 bits.
        qint64 total = 0;
        bool units[3] = {};
        int parts = 0;
        while (m_pos < m_end) {
            const qsizetype start = m_pos;
            const std::optional<int> n = number();
            int unit = -1;
            if (n) {
                if (match(m_words.hours))
                    unit = 0;
                else if (match(m_words.minutes))
                    unit = 1;
                else if (match(m_words.seconds))
                    unit = 2;
            }
            // A number without a unit, or with a unit already used, ends the duration and is put
            // back for the next step to read.
            if (unit < 0 || units[unit]) {
                m_pos = start;
                break;
            }
            units[unit] = true;
            static constexpr qint64 unitSeconds[3] = {3600, 60, 1};
            total += *n * unitSeconds[unit];
            ++parts;
        }
        // Exactly 365 days, or 8760 hours, still passes. The position may have moved when this
        // fails, so the caller has to restore it.
        if (parts == 0 || total <= 0 || total > TypedReminders::longestSeconds)
            return std::nullopt;
        return total;
    }

    // "18:30", "9", "6pm", "6:30 p.m.", "18h30"; a bare hour or the "h" form only after "at".
    std::optional<QTime> clock(bool afterAt)
    {
        const qsizetype start = m_pos;
        if (m_pos >= m_end || m_tokens.at(m_pos).number < 0)
            return std::nullopt;
        const Token& hourToken = m_tokens.at(m_pos++);
        int hour = hourToken.number;
        int minute = 0;
        bool precise = false;
        // The minutes need exactly two digits, so "9:30" is joined and "9:5" is not; both further
        // tokens must lie inside the run.
        if (hourToken.end - hourToken.start <= 2 && m_pos + 1 < m_end) {
            const QString& separator = m_tokens.at(m_pos).folded;
            const Token& minuteToken = m_tokens.at(m_pos + 1);
            const bool joined = separator == u":" || separator == u"." || (afterAt && separator == u"h");
            if (joined && minuteToken.number >= 0 && minuteToken.end - minuteToken.start == 2) {
                minute = minuteToken.number;
                precise = true;
                m_pos += 2;
            }
        }
        bool twelveHour = false;
        // Midnight and noon are the odd ones: 12 am becomes 0 and 12 pm stays 12, while 6 pm
        // becomes 18.
        if (match(m_words.am)) {
            twelveHour = true;
            if (hour == 12)
                hour = 0;
        } else if (match(m_words.pm)) {
            twelveHour = true;
            if (hour != 12)
                hour += 12;
        }
        // The twelve-hour check looks at the number as typed, since hour has been shifted by now:
        // "0 am" and "13 pm" are refused.
        const bool hourValid = twelveHour ? hourToken.number >= 1 && hourToken.number <= 12 : hour <= 23;
        // A lone number is no time of day without "at", minutes or am/pm, so the 9 in "room 9"
        // stays in the title.
        if (!hourValid || minute > 59 || hourToken.end - hourToken.start > 2 ||
            !(afterAt || precise || twelveHour)) {
            m_pos = start;
            return std::nullopt;
        }
        return QTime(hour, minute);
    }

    const QList<Token>& m_tokens;
    qsizetype m_pos;
    qsizetype m_end;
    const TypedWords& m_words;
};

// The first local date from today on, up to two weeks ahead, that accepts and shows time later
// than now; a date whose clocks skip the time is passed over.
template <typename Accepts>
std::optional<Moment> nextMoment(Moment now, QTime time, Accepts accepts, int lastOffset = 14)
{
    // At 20:00, "18:30" is already past today and gives tomorrow. Two weeks are enough for a
    // single weekday: if today's time has passed and the clocks skip it a week later, day 14 is
    // still in reach.
    const QDate today = now.toDateTime().toLocalTime().date();
    for (int offset = 0; offset <= lastOffset; ++offset) {
        const QDate date = today.addDays(offset);
        if (!accepts(date))
            continue;
        const QDateTime local(date, time, Qt::LocalTime);
        // A time inside a clock change can come out invalid or moved to another hour, so both are
        // tested.
        if (!local.isValid() || local.time() != time || local.date() != date)
            continue;
        const Moment moment = Moment::fromDateTime(local);
        if (moment > now)
            return moment;
    }
    return std::nullopt;
}

// Gives nothing when the pieces contradict each other, name no time, or lead to no moment after
// now.
std::optional<TypedReminder> resolve(const Reading& r, Moment now)
{
    TypedReminder result;
    const bool hasDay = r.dayOffset || r.weekday;
    if (r.duration) {
        if (r.clock || hasDay || r.series != Series::None)
            return std::nullopt;
        result.seconds = static_cast<double>(*r.duration);
        if (r.every) {
            // Intervals are kept in whole minutes or hours: 7200 seconds become every 2 hours,
            // 5400 become every 90 minutes. "every 30s" is refused here, and read() then also
            // declines the bare "30s" that follows "every".
            if (*r.duration % 60 != 0)
                return std::nullopt;
            result.repeat = *r.duration % 3600 == 0 ? RepeatRule::everyHours(int(*r.duration / 3600))
                                                    : RepeatRule::everyMinutes(int(*r.duration / 60));
        }
        return result;
    }
    // A day alone or a series alone says no time of day.
    if (!r.clock)
        return std::nullopt;
    const QTime time = *r.clock;
    const auto any = [](QDate) { return true; };
    switch (r.series) {
    case Series::Daily:
        // "tomorrow daily at 9" names both a day and a series, which is refused for every kind of
        // series.
        if (hasDay)
            return std::nullopt;
        result.due = nextMoment(now, time, any);
        result.repeat = RepeatRule::daily();
        break;
    case Series::Weekdays:
        if (hasDay)
            return std::nullopt;
        // Qt numbers the days from Monday 1 to Sunday 7, so up to 5 is Monday to Friday. The
        // weekday numbers in a Reading start at 0, hence the + 1 in the cases below.
        result.due = nextMoment(now, time, [](QDate date) { return date.dayOfWeek() <= 5; });
        result.repeat = RepeatRule::weekdays();
        break;
    case Series::Weekly:
        if (hasDay)
            return std::nullopt;
        result.due =
            nextMoment(now, time, [day = r.seriesWeekday](QDate d) { return d.dayOfWeek() == day + 1; });
        result.repeat = RepeatRule::weekly();
        break;
    case Series::None:
        if (r.dayOffset) {
            const QDate wanted = now.toDateTime().toLocalTime().date().addDays(*r.dayOffset);
            // Only that one date is accepted, so "today at 9" finds no moment once 9 has passed.
            result.due = nextMoment(now, time, [wanted](QDate d) { return d == wanted; });
        } else if (r.weekday) {
            result.due =
                nextMoment(now, time, [day = *r.weekday](QDate d) { return d.dayOfWeek() == day + 1; });
        } else {
            result.due = nextMoment(now, time, any);
        }
        break;
    }
    if (!result.due)
        return std::nullopt;
    return result;
}

// Marks count, so that a word ending in a combining accent still ends in a word character.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// Scripts written without spaces between words: a time may follow a title's last character there.
bool isWrittenWithoutSpaces(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
        return true;
    default:
        return false;
    }
}

// The time's words must not begin or end inside a word of the title: "mp4m" is no four minutes.
bool standsApart(QStringView text, qsizetype start, qsizetype end)
{
    const auto apart = [](QChar left, QChar right) {
        return !isWordCharacter(left) || !isWordCharacter(right) || isWrittenWithoutSpaces(left) ||
               isWrittenWithoutSpaces(right);
    };
    // Either edge of the text counts as apart. In "茶4分" the Han character before the digit lets
    // the time begin right there.
    return (start == 0 || apart(text.at(start - 1), text.at(start))) &&
           (end == text.size() || apart(text.at(end - 1), text.at(end)));
}

// The title without the punctuation that joined it to the time: "tea, 4m", "call mom — at 6".
QString trimmedTitle(QStringView text)
{
    static const QString joiners = QStringLiteral(",;:-–—");
    // "tea, " loses its space and then its comma. A text of joiners alone gives an empty title.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin).isSpace() || joiners.contains(text.at(begin))))
        ++begin;
    while (end > begin && (text.at(end - 1).isSpace() || joiners.contains(text.at(end - 1))))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

std::optional<TypedReminder> TypedReminders::read(QStringView text, const TypedWords& words, Moment now)
{
    const QList<Token> tokens = TypedWords::tokens(text);
    const qsizetype n = tokens.size();
    // Zero for a text without tokens, so the loops below never index an empty list.
    const qsizetype longest = std::min<qsizetype>(n, longestTimeWords);
    // The longest run of time words at the end, else at the start.
    for (const bool atEnd : {true, false}) {
        // In "call mom at 18:30" the runs of six and five tokens fail on a title word, and the run
        // of four, "at 18:30", is taken. Starting from the shortest would leave "at" in the title.
        for (qsizetype k = longest; k >= 1; --k) {
            const qsizetype begin = atEnd ? n - k : 0;
            const qsizetype end = atEnd ? n : k;
            const qsizetype from = tokens.at(begin).start;
            const qsizetype to = tokens.at(end - 1).end;
            if (!standsApart(text, from, to))
                continue;
            // "blink every 30s" is no 30-second timer titled "blink every".
            if (atEnd && begin > 0 && words.every.contains(Phrase{tokens.at(begin - 1).folded}))
                continue;
            const std::optional<Reading> reading = SliceReader(tokens, begin, end, words).read();
            if (!reading)
                continue;
            std::optional<TypedReminder> result = resolve(*reading, now);
            if (!result)
                continue;
            // The title is what lies on the other side of the time. The two offsets below refer to
            // the text as given, before any trimming.
            result->title = trimmedTitle(atEnd ? text.first(from) : text.sliced(to));
            result->timeStart = from;
            result->timeEnd = to;
            return result;
        }
    }
    return std::nullopt;
}
