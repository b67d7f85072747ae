/*
 * Words a repeat rule for display. The overload for stored text parses it and hands the result to
 * the main one, which first builds the pattern's wording and then wraps it with the rule's end, a
 * count or a last day. Clock time, weekday and day of the month come from the due moment, not from
 * the rule. The picker's names and kinds are parallel lists matched by position.
 */
#include "repeattexts.h"

#include "datetexts.h"
#include "l10n/l10n.h"

namespace RepeatTexts {

// Every kind except EveryHours is worded in minutes, so only the two interval kinds belong here.
QString interval(RepeatRule::Kind kind, int interval, const L10n& l10n)
{
    // Plural messages: Russian, Polish and Ukrainian say 2, 5 and 21 minutes in three ways.
    if (kind == RepeatRule::Kind::EveryHours)
        return l10n.plural(QStringLiteral("{count, plural, one {Every hour} other {Every # hours}}"),
                           interval);
    return l10n.plural(QStringLiteral("{count, plural, one {Every minute} other {Every # minutes}}"),
                       interval);
}

QString describe(const RepeatRule& rule, Moment due, const L10n& l10n)
{
    const QString locale = l10n.localeName();
    const QString time = DateTexts::timeText(due, locale);
    QString text;
    switch (rule.kind()) {
    case RepeatRule::Kind::EveryMinutes:
    case RepeatRule::Kind::EveryHours:
        text = interval(rule.kind(), rule.interval(), l10n);
        break;
    case RepeatRule::Kind::Daily:
        text = l10n.format(QStringLiteral("Every day at %@"), time);
        break;
    case RepeatRule::Kind::Weekdays:
        text = l10n.format(QStringLiteral("Every weekday at %@"), time);
        break;
    case RepeatRule::Kind::Weekly:
        text = l10n.format(QStringLiteral("Every %1$@ at %2$@"), {DateTexts::weekdayText(due, locale), time});
        break;
    case RepeatRule::Kind::Monthly:
        // The day is that of the local date: a due moment of 23:30 UTC on the 4th reads as day 5
        // at UTC+1.
        text =
            l10n.format(QStringLiteral("Every month on day %1$@ at %2$@"),
                        {DateTexts::numberText(due.toDateTime().toLocalTime().date().day(), locale), time});
        break;
    case RepeatRule::Kind::Elsewhere:
        // Its end is part of a rule the app cannot put in words.
        return l10n.string(QStringLiteral("Repeats (set elsewhere)"));
    }
    // The count is looked at before the last day, so a rule holding both shows only the count. The
    // plural message keeps its %@, filled afterwards: 3 with "Every day at 09:15" gives "Every day
    // at 09:15, 3 times".
    if (const std::optional<int> count = rule.count()) {
        return *count == 1
                   ? l10n.format(QStringLiteral("%@, for the last time"), text)
                   : fillPlaceholders(
                         l10n.plural(QStringLiteral("{count, plural, one {%@, # time} other {%@, # times}}"),
                                     *count),
                         {text});
    }
    if (const std::optional<QDate> until = rule.until()) {
        // Noon stands for the whole day, well away from midnight, where a clock change could move
        // the date.
        const Moment lastDay = Moment::fromDateTime(QDateTime(*until, QTime(12, 0)));
        return l10n.format(QStringLiteral("%1$@, until %2$@"), {text, DateTexts::dateText(lastDay, locale)});
    }
    return text;
}

QString describe(const QString& rule, Moment due, const L10n& l10n)
{
    const std::optional<RepeatRule> parsed = RepeatRule::parse(rule);
    return parsed ? describe(*parsed, due, l10n) : QString();
}

QStringList choiceNames(const L10n& l10n)
{
    // Same order as choiceKinds: an entry added or moved here needs the same change there.
    return {l10n.string(QStringLiteral("Never")),        l10n.string(QStringLiteral("Every day")),
            l10n.string(QStringLiteral("Weekdays")),     l10n.string(QStringLiteral("Every week")),
            l10n.string(QStringLiteral("Every month")),  l10n.string(QStringLiteral("Every … minutes")),
            l10n.string(QStringLiteral("Every … hours"))};
}

QList<std::optional<RepeatRule::Kind>> choiceKinds()
{
    return {std::nullopt,
            RepeatRule::Kind::Daily,
            RepeatRule::Kind::Weekdays,
            RepeatRule::Kind::Weekly,
            RepeatRule::Kind::Monthly,
            RepeatRule::Kind::EveryMinutes,
            RepeatRule::Kind::EveryHours};
}

} // namespace RepeatTexts
