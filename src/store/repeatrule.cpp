#include "store/repeatrule.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <libical/ical.h>

namespace {

// Enough for a daily rule over centuries; a rule that needs more to get past a moment (every
// second, for years) is taken as having no occurrence there rather than holding up the app.
constexpr int mostSteps = 200000;

std::optional<icalrecurrencetype> parseRecurrence(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    icalerror_clear_errno();
    const bool wasErrorsFatal = icalerror_get_errors_are_fatal();
    icalerror_set_errors_are_fatal(0);
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(utf8.constData());
    icalerror_set_errors_are_fatal(wasErrorsFatal);
    const bool failed = icalerrno != ICAL_NO_ERROR;
    icalerror_clear_errno();
    // Other calendar scales are not walked: the rule reads as Gregorian, and its text is kept.
    free(recurrence.rscale);
    recurrence.rscale = nullptr;
    if (failed || recurrence.freq == ICAL_NO_RECURRENCE || recurrence.interval < 1)
        return std::nullopt;
    return recurrence;
}

bool isEmpty(const short* values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool hasNoByParts(const icalrecurrencetype& r, bool allowDays)
{
    return isEmpty(r.by_second) && isEmpty(r.by_minute) && isEmpty(r.by_hour) &&
           (allowDays || isEmpty(r.by_day)) && isEmpty(r.by_month_day) && isEmpty(r.by_year_day) &&
           isEmpty(r.by_week_no) && isEmpty(r.by_month) && isEmpty(r.by_set_pos);
}

bool isMondayToFriday(const icalrecurrencetype& r)
{
    QList<int> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(r.by_day[i]) != 0)
            return false;
        days.append(icalrecurrencetype_day_day_of_week(r.by_day[i]));
    }
    std::sort(days.begin(), days.end());
    return days == QList<int>{ICAL_MONDAY_WEEKDAY, ICAL_TUESDAY_WEEKDAY, ICAL_WEDNESDAY_WEEKDAY,
                              ICAL_THURSDAY_WEEKDAY, ICAL_FRIDAY_WEEKDAY};
}

// The moment the local clocks show this wall time. In the hour that repeats, the first; in the
// hour that is skipped, the time read with the offset before the change, as iCalendar has it.
Moment localMoment(QDate date, QTime time)
{
    const qint64 asIfUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const int offsetBefore = QDateTime::fromSecsSinceEpoch(asIfUtc - 86400, Qt::LocalTime).offsetFromUtc();
    const int offsetAfter = QDateTime::fromSecsSinceEpoch(asIfUtc + 86400, Qt::LocalTime).offsetFromUtc();
    std::optional<qint64> earliest;
    for (const int offset : {offsetBefore, offsetAfter}) {
        const qint64 candidate = asIfUtc - offset;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(candidate, Qt::LocalTime);
        if (local.date() == date && local.time() == time && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    return Moment::fromUnixSeconds(static_cast<double>(earliest.value_or(asIfUtc - offsetBefore)));
}

icaltimetype icalFromDateTime(const QDateTime& dateTime, bool utc)
{
    icaltimetype t = icaltime_null_time();
    t.year = dateTime.date().year();
    t.month = dateTime.date().month();
    t.day = dateTime.date().day();
    t.hour = dateTime.time().hour();
    t.minute = dateTime.time().minute();
    t.second = dateTime.time().second();
    if (utc)
        t.zone = icaltimezone_get_utc_timezone();
    return t;
}

// Rules by the minute or hour run in real time; the others in local wall-clock time.
bool runsInRealTime(const icalrecurrencetype& r)
{
    return r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE ||
           r.freq == ICAL_HOURLY_RECURRENCE;
}

// UNTIL as the moment it names: a date is its whole local day, a floating time is local.
std::optional<Moment> untilMoment(const icalrecurrencetype& r)
{
    const icaltimetype u = r.until;
    if (icaltime_is_null_time(u))
        return std::nullopt;
    const QDate date(u.year, u.month, u.day);
    if (u.is_date)
        return localMoment(date, QTime(23, 59, 59));
    const QTime time(u.hour, u.minute, u.second);
    if (icaltime_is_utc(u))
        return Moment::fromDateTime(QDateTime(date, time, Qt::UTC));
    return localMoment(date, time);
}

// Walks the rule's occurrences from current on, calling visit with each until it returns false.
void walk(const QString& text, Moment current, const std::function<bool(Moment)>& visit)
{
    std::optional<icalrecurrencetype> parsed = parseRecurrence(text);
    if (!parsed)
        return;
    icalrecurrencetype& r = *parsed;
    const bool realTime = runsInRealTime(r);
    const std::optional<Moment> until = untilMoment(r);
    // Checked here, in the app's own terms, rather than by libical, which compares a UTC UNTIL
    // with a floating start as if both were in UTC.
    r.until = icaltime_null_time();
    // Sub-seconds of the current occurrence carry over to the next ones.
    const double whole = std::floor(current.unixSeconds());
    const double fraction = current.unixSeconds() - whole;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), Qt::UTC);
    const icaltimetype dtstart = icalFromDateTime(realTime ? start : start.toLocalTime(), realTime);

    icalrecur_iterator* iterator = icalrecur_iterator_new(r, dtstart);
    if (!iterator)
        return;
    for (int step = 0; step < mostSteps; ++step) {
        const icaltimetype t = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(t))
            break;
        const QDate date(t.year, t.month, t.day);
        const QTime time(t.hour, t.minute, t.second);
        const Moment moment =
            (realTime ? Moment::fromDateTime(QDateTime(date, time, Qt::UTC)) : localMoment(date, time)) +
            fraction;
        if (until && moment > *until + fraction)
            break;
        if (!visit(moment))
            break;
    }
    icalrecur_iterator_free(iterator);
}

QStringList partsOf(const QString& text)
{
    QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

QStringList withoutParts(QStringList parts, const QStringList& names)
{
    parts.removeIf([&names](const QString& part) {
        const QString name = part.section(u'=', 0, 0).trimmed();
        return names.contains(name, Qt::CaseInsensitive);
    });
    return parts;
}

} // namespace

RepeatRule RepeatRule::everyMinutes(int minutes)
{
    return *make(Kind::EveryMinutes, std::clamp(minutes, 1, mostInterval));
}

RepeatRule RepeatRule::everyHours(int hours)
{
    return *make(Kind::EveryHours, std::clamp(hours, 1, mostInterval));
}

RepeatRule RepeatRule::daily()
{
    return *make(Kind::Daily);
}

RepeatRule RepeatRule::weekdays()
{
    return *make(Kind::Weekdays);
}

RepeatRule RepeatRule::weekly()
{
    return *make(Kind::Weekly);
}

RepeatRule RepeatRule::monthly()
{
    return *make(Kind::Monthly);
}

std::optional<RepeatRule> RepeatRule::make(Kind kind, int interval)
{
    // libical keeps the interval in a short.
    if (interval < 1 || interval > mostInterval)
        return std::nullopt;
    const QString every = interval > 1 ? QStringLiteral(";INTERVAL=%1").arg(interval) : QString();
    switch (kind) {
    case Kind::EveryMinutes:
        return parse(QStringLiteral("FREQ=MINUTELY") + every);
    case Kind::EveryHours:
        return parse(QStringLiteral("FREQ=HOURLY") + every);
    case Kind::Daily:
        return parse(QStringLiteral("FREQ=DAILY"));
    case Kind::Weekdays:
        return parse(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
    case Kind::Weekly:
        return parse(QStringLiteral("FREQ=WEEKLY"));
    case Kind::Monthly:
        return parse(QStringLiteral("FREQ=MONTHLY"));
    case Kind::Elsewhere:
        break;
    }
    return std::nullopt;
}

std::optional<RepeatRule> RepeatRule::parse(const QString& text)
{
    QString value = text.trimmed();
    if (value.startsWith(QStringLiteral("RRULE:"), Qt::CaseInsensitive))
        value = value.mid(6).trimmed();
    // One line of printable ASCII: anything else is not a rule, and must not reach a file as one.
    if (value.isEmpty() || value.size() > 1000 || std::any_of(value.cbegin(), value.cend(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() > 0x7e;
        }))
        return std::nullopt;
    if (!parseRecurrence(value))
        return std::nullopt;
    RepeatRule rule;
    rule.m_text = value;
    rule.classify();
    return rule;
}

void RepeatRule::classify()
{
    std::optional<icalrecurrencetype> parsed = parseRecurrence(m_text);
    if (!parsed)
        return;
    const icalrecurrencetype& r = *parsed;
    m_count = r.count > 0 ? std::optional<int>(r.count) : std::nullopt;
    m_until.reset();
    if (const std::optional<Moment> until = untilMoment(r))
        m_until = until->toDateTime().toLocalTime().date();
    m_interval = 1;
    m_kind = Kind::Elsewhere;
    // Only the parts the app writes itself; WKST changes nothing for these rules.
    static const QRegularExpression known(QStringLiteral("^(FREQ|INTERVAL|COUNT|UNTIL|BYDAY|WKST)=[^;]*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : partsOf(m_text)) {
        if (!known.match(part).hasMatch())
            return;
    }
    const bool plain = hasNoByParts(r, false);
    if (r.freq == ICAL_MINUTELY_RECURRENCE && plain) {
        m_kind = Kind::EveryMinutes;
        m_interval = r.interval;
    } else if (r.freq == ICAL_HOURLY_RECURRENCE && plain) {
        m_kind = Kind::EveryHours;
        m_interval = r.interval;
    } else if (r.interval != 1) {
        return;
    } else if (r.freq == ICAL_DAILY_RECURRENCE && plain) {
        m_kind = Kind::Daily;
    } else if (r.freq == ICAL_WEEKLY_RECURRENCE && plain) {
        m_kind = Kind::Weekly;
    } else if (r.freq == ICAL_WEEKLY_RECURRENCE && hasNoByParts(r, true) && isMondayToFriday(r)) {
        m_kind = Kind::Weekdays;
    } else if (r.freq == ICAL_MONTHLY_RECURRENCE && plain) {
        m_kind = Kind::Monthly;
    }
}

RepeatRule RepeatRule::withCount(int count) const
{
    QStringList parts = withoutParts(partsOf(m_text), {QStringLiteral("COUNT"), QStringLiteral("UNTIL")});
    parts.append(QStringLiteral("COUNT=%1").arg(std::max(1, count)));
    return parse(parts.join(u';')).value_or(*this);
}

RepeatRule RepeatRule::withUntil(QDate lastDay) const
{
    QStringList parts = withoutParts(partsOf(m_text), {QStringLiteral("COUNT"), QStringLiteral("UNTIL")});
    const QDateTime end = localMoment(lastDay, QTime(23, 59, 59)).toDateTime();
    parts.append(QStringLiteral("UNTIL=") + end.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    return parse(parts.join(u';')).value_or(*this);
}

RepeatRule RepeatRule::withoutEnd() const
{
    // A rule libical reads only with its end (its parts are otherwise damaged) stays as it is.
    return parse(withoutParts(partsOf(m_text), {QStringLiteral("COUNT"), QStringLiteral("UNTIL")}).join(u';'))
        .value_or(*this);
}

std::optional<RepeatRule::Next> RepeatRule::next(Moment current, Moment after) const
{
    std::optional<Moment> found;
    int passed = 0;
    walk(m_text, current, [&](Moment moment) {
        if (moment > after && moment > current) {
            found = moment;
            return false;
        }
        ++passed;
        return true;
    });
    if (!found)
        return std::nullopt;
    QString rule = m_text;
    if (m_count) {
        // The series now starts at the next occurrence: the ones passed are no longer counted.
        QStringList parts = withoutParts(partsOf(m_text), {QStringLiteral("COUNT")});
        parts.append(QStringLiteral("COUNT=%1").arg(std::max(1, *m_count - passed)));
        // Written in the place COUNT had, so a rule from elsewhere changes no more than that.
        QStringList original = partsOf(m_text);
        for (QString& part : original) {
            if (part.section(u'=', 0, 0).trimmed().compare(QStringLiteral("COUNT"), Qt::CaseInsensitive) == 0)
                part = parts.constLast();
        }
        rule = original.join(u';');
    }
    return Next{*found, rule};
}

QList<Moment> RepeatRule::occurrences(Moment current, int limit) const
{
    QList<Moment> found;
    if (limit <= 0)
        return found;
    walk(m_text, current, [&](Moment moment) {
        found.append(moment);
        return found.size() < limit;
    });
    return found;
}
