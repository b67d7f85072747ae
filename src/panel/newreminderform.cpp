/*
 * Keeps the state of the new-reminder form and hands it to the store as an entry on save. After
 * construction the deadline changes only through setDue, which cuts it to the minute, raises it to
 * the current time if it lies earlier, and announces it. Each new title goes to the chip's reader;
 * when the chip reports a change, followTypedTime moves the deadline and the repeat choice to
 * match, after setting aside the values it will put back. Digits typed into a stepper collect in a
 * string of their own until endTyping, a step or a digit in another box ends the run.
 */
#include "newreminderform.h"

#include "datetexts.h"
#include "l10n/l10n.h"
#include "repeattexts.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/titletext.h"
#include "typedtimechip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The longest intervals the form takes, 1440 minutes and 168 hours; stepping, typing and the chip
// are all held to them.
constexpr int mostEveryMinutes = 24 * 60;
constexpr int mostEveryHours = 7 * 24;

// The form offers minutes only, so a reminder set for a minute is due as that minute begins.
Moment startOfMinute(Moment moment)
{
    // Rounds down: 125 seconds becomes 120.
    return Moment::fromUnixSeconds(std::floor(moment.unixSeconds() / 60.0) * 60.0);
}

} // namespace

NewReminderForm::NewReminderForm(EntryStore& store, const L10n& l10n, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_due(startOfMinute(store.clock().now() + 3600.0)),
      m_typedTime(new TypedTimeChip(l10n, store.clock(), this))
{
    connect(m_typedTime, &TypedTimeChip::changed, this, &NewReminderForm::followTypedTime);
}

void NewReminderForm::setTitle(const QString& text)
{
    // The field holds no more; this also bounds a title set from elsewhere.
    const QString title = TitleText::editable(text);
    // An unchanged title stops here, so a field that writes back what it was just told does not
    // set off another round of signals.
    if (title == m_title)
        return;
    m_title = title;
    m_typedTime->read(m_title);
    Q_EMIT titleChanged();
}

QString NewReminderForm::dateText() const
{
    return DateTexts::dateText(m_due, m_l10n.localeName());
}

int NewReminderForm::hour() const
{
    return m_due.toDateTime().toLocalTime().time().hour();
}

int NewReminderForm::minute() const
{
    return m_due.toDateTime().toLocalTime().time().minute();
}

QString NewReminderForm::dueText() const
{
    return DateTexts::dueText(m_due, m_l10n.localeName());
}

QString NewReminderForm::hourText() const
{
    return DateTexts::hourText(hour(), m_l10n.localeName());
}

QString NewReminderForm::minuteText() const
{
    return DateTexts::twoDigits(minute(), m_l10n.localeName());
}

QString NewReminderForm::hourName() const
{
    return m_l10n.format(QStringLiteral("Hour, %@"), hourText());
}

QString NewReminderForm::minuteName() const
{
    return m_l10n.format(QStringLiteral("Minute, %@"), minuteText());
}

bool NewReminderForm::twelveHourClock() const
{
    return DateTexts::usesTwelveHourClock(m_l10n.localeName());
}

QString NewReminderForm::twoDigits(int value) const
{
    return DateTexts::twoDigits(value, m_l10n.localeName());
}

bool NewReminderForm::canGoToPreviousDay() const
{
    // The day before must still lie ahead, to the minute: at 10:00 on Monday a deadline of 10:30
    // on Tuesday can go back, one of 9:30 cannot.
    return m_due.toDateTime().toLocalTime().addDays(-1) > m_store.clock().now().toDateTime();
}

bool NewReminderForm::canSave() const
{
    // Strictly later: a deadline that setDue has raised to the current time cannot be saved.
    return m_due > m_store.clock().now();
}

QString NewReminderForm::buttonText() const
{
    return m_l10n.string(m_open ? QStringLiteral("Cancel") : QStringLiteral("New reminder"));
}

QString NewReminderForm::buttonSymbol() const
{
    return m_open ? QStringLiteral("xmark") : QStringLiteral("plus.circle.fill");
}

QString NewReminderForm::chevronSymbol() const
{
    return m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.right");
}

void NewReminderForm::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}

void NewReminderForm::toggle()
{
    if (!m_open) {
        endTyping();
        // Dropped before followTypedTime runs, so that the values it sets aside hold the fresh
        // deadline and not one from an earlier opening.
        m_beforeTypedTime.reset();
        setDue(m_store.clock().now() + 3600.0);
        m_typedTime->read(m_title);
        // Called directly, so that a time already in the kept title replaces the hour-ahead
        // deadline even if reading the title again reports no change.
        followTypedTime();
    }
    setOpen(!m_open);
}

void NewReminderForm::followTypedTime()
{
    const std::optional<TypedReminder> typed = m_typedTime->readingNow();
    if (!typed) {
        // Taking the saved values also clears them, so a second call without a chip changes
        // nothing and leaves later edits by hand alone.
        if (const std::optional<Editors> before = std::exchange(m_beforeTypedTime, std::nullopt)) {
            m_repeatIndex = before->repeatIndex;
            m_everyMinutes = before->everyMinutes;
            m_everyHours = before->everyHours;
            setDue(before->due);
            Q_EMIT repeatChanged();
        }
        return;
    }
    // Set aside only when the chip first appears. Later readings, as the title grows, would
    // otherwise overwrite the user's values with the chip's own.
    if (!m_beforeTypedTime)
        m_beforeTypedTime = Editors{m_due, m_repeatIndex, m_everyMinutes, m_everyHours};
    const std::optional<RepeatRule::Kind> kind =
        typed->repeat ? std::optional(typed->repeat->kind()) : std::nullopt;
    // indexOf gives -1 for a kind the picker does not offer; that falls back to the first choice.
    m_repeatIndex = std::max<qsizetype>(0, RepeatTexts::choiceKinds().indexOf(kind));
    if (kind == RepeatRule::Kind::EveryMinutes)
        m_everyMinutes = std::clamp(typed->repeat->interval(), 1, mostEveryMinutes);
    if (kind == RepeatRule::Kind::EveryHours)
        m_everyHours = std::clamp(typed->repeat->interval(), 1, mostEveryHours);
    m_typedInterval.clear();
    setDue(typed->dueFrom(m_store.clock().now()));
    // Copied after setDue has rounded it, so that save can tell by comparison whether the deadline
    // is still the chip's.
    m_dueFromTypedTime = m_due;
    Q_EMIT repeatChanged();
}

void NewReminderForm::close()
{
    setOpen(false);
}

void NewReminderForm::setDue(Moment due)
{
    const Moment minute = startOfMinute(due);
    const Moment now = m_store.clock().now();
    // At 10:00:20 a deadline of 10:00:45 rounds down to 10:00:00, which has passed, so the current
    // time is taken instead.
    m_due = minute < now ? now : minute;
    Q_EMIT dueChanged();
}

void NewReminderForm::setLocalDateTime(const QDateTime& local)
{
    if (local.isValid())
        setDue(Moment::fromDateTime(local));
    else
        Q_EMIT dueChanged();
}

void NewReminderForm::shiftDay(int days)
{
    setLocalDateTime(m_due.toDateTime().toLocalTime().addDays(days));
}

void NewReminderForm::setHour(int hour)
{
    QDateTime local = m_due.toDateTime().toLocalTime();
    const QTime time = local.time();
    local.setTime(QTime(std::clamp(hour, 0, 23), time.minute()));
    setLocalDateTime(local);
}

void NewReminderForm::setMinute(int minute)
{
    QDateTime local = m_due.toDateTime().toLocalTime();
    const QTime time = local.time();
    local.setTime(QTime(time.hour(), std::clamp(minute, 0, 59)));
    setLocalDateTime(local);
}

void NewReminderForm::stepHour(int steps)
{
    endTyping();
    // The remainder of a negative number is negative in C++, hence the second step: from 0 one
    // step back gives -1, then 23, and from 23 one step on gives 0.
    setHour(((hour() + steps) % 24 + 24) % 24);
}

void NewReminderForm::stepMinute(int steps)
{
    endTyping();
    setMinute(((minute() + steps) % 60 + 60) % 60);
}

std::optional<QString> NewReminderForm::extendTyped(const QString& typed, const QString& text)
{
    // digitValue() also reads the locale's own digits (Arabic-Indic, Devanagari...).
    if (text.size() != 1 || text.front().digitValue() < 0)
        return std::nullopt;
    const QString digit = QString::number(text.front().digitValue());
    // Two digits are the most a box holds: "1" and "5" make "15", and a "3" after that begins
    // again as "3".
    return typed.size() < 2 ? typed + digit : digit;
}

bool NewReminderForm::typeHour(const QString& text)
{
    const std::optional<QString> extended = extendTyped(m_typedHour, text);
    if (!extended)
        return false;
    m_typedMinute.clear();
    const QString digit = extended->right(1);
    const bool twelveHour = twelveHourClock();
    // On a 12-hour clock 1-12 keep the half of the day shown; 13-23 read as a 24-hour time.
    const auto hourFor = [&](int typed) -> std::optional<int> {
        if (typed > 23)
            return std::nullopt;
        if (!twelveHour || typed > 12)
            return typed;
        if (typed == 0)
            return std::nullopt;
        const bool afternoon = hour() >= 12;
        // The remainder turns 12 into 0 before the half day is added: 12 is hour 0 in the morning
        // and 12 in the afternoon, and 7 in the afternoon is 19.
        return typed % 12 + (afternoon ? 12 : 0);
    };
    std::optional<int> chosen = hourFor(extended->toInt());
    // Kept apart from the deadline's hour, because the first digit may name a time already past,
    // which setDue replaces; "1" then "5" must still make 15.
    m_typedHour = *extended;
    // The pair is no hour, so the last digit stands alone: "2" then "7" gives 7.
    if (!chosen && extended->size() > 1) {
        m_typedHour = digit;
        chosen = hourFor(digit.toInt());
    }
    // A lone "0" on a 12-hour clock only begins "01".."09".
    if (chosen)
        setHour(*chosen);
    return true;
}

bool NewReminderForm::typeMinute(const QString& text)
{
    const std::optional<QString> extended = extendTyped(m_typedMinute, text);
    if (!extended)
        return false;
    m_typedHour.clear();
    // "7" then "5" would be 75, so the "5" begins a new value.
    m_typedMinute = extended->toInt() <= 59 ? *extended : extended->right(1);
    setMinute(m_typedMinute.toInt());
    return true;
}

void NewReminderForm::endTyping()
{
    m_typedHour.clear();
    m_typedMinute.clear();
    m_typedInterval.clear();
}

QStringList NewReminderForm::repeatNames() const
{
    return RepeatTexts::choiceNames(m_l10n);
}

bool NewReminderForm::repeatIntervalShown() const
{
    const std::optional<RepeatRule::Kind> kind = RepeatTexts::choiceKinds().value(m_repeatIndex);
    return kind == RepeatRule::Kind::EveryMinutes || kind == RepeatRule::Kind::EveryHours;
}

int NewReminderForm::repeatInterval() const
{
    // Minutes and hours each keep their own number, so switching the picker between them brings
    // back the earlier interval.
    return RepeatTexts::choiceKinds().value(m_repeatIndex) == RepeatRule::Kind::EveryHours ? m_everyHours
                                                                                           : m_everyMinutes;
}

QString NewReminderForm::repeatIntervalText() const
{
    return DateTexts::numberText(repeatInterval(), m_l10n.localeName());
}

QString NewReminderForm::repeatIntervalName() const
{
    const std::optional<RepeatRule::Kind> kind = RepeatTexts::choiceKinds().value(m_repeatIndex);
    return kind ? RepeatTexts::interval(*kind, repeatInterval(), m_l10n) : QString();
}

std::optional<QString> NewReminderForm::repeatRule() const
{
    const std::optional<RepeatRule::Kind> kind = RepeatTexts::choiceKinds().value(m_repeatIndex);
    if (!kind)
        return std::nullopt;
    const std::optional<RepeatRule> rule = RepeatRule::make(*kind, repeatInterval());
    return rule ? std::optional<QString>(rule->text()) : std::nullopt;
}

void NewReminderForm::setRepeatIndex(int index)
{
    if (index < 0 || index >= RepeatTexts::choiceKinds().size() || index == m_repeatIndex)
        return;
    m_repeatIndex = index;
    // Digits typed for one unit must not run on into a number for the other.
    m_typedInterval.clear();
    Q_EMIT repeatChanged();
}

void NewReminderForm::stepRepeatInterval(int steps)
{
    m_typedInterval.clear();
    if (RepeatTexts::choiceKinds().value(m_repeatIndex) == RepeatRule::Kind::EveryHours) {
        m_everyHours = std::clamp(m_everyHours + steps, 1, mostEveryHours);
    } else {
        // Five-minute steps land on multiples of five, from any typed value.
        const int stepped =
            steps > 0 ? (m_everyMinutes / 5 + steps) * 5 : ((m_everyMinutes + 4) / 5 + steps) * 5;
        // Going up divides rounding down and going down divides rounding up, so 47 steps to 50 or
        // 45. From 5 a step down gives 0, which becomes 1, and from 1 a step up gives 5.
        m_everyMinutes = std::clamp(stepped, 1, mostEveryMinutes);
    }
    Q_EMIT repeatChanged();
}

bool NewReminderForm::typeRepeatInterval(const QString& text)
{
    if (!repeatIntervalShown() || text.size() != 1 || text.front().digitValue() < 0)
        return false;
    const bool hours = RepeatTexts::choiceKinds().value(m_repeatIndex) == RepeatRule::Kind::EveryHours;
    const int most = hours ? mostEveryHours : mostEveryMinutes;
    const QString digit = QString::number(text.front().digitValue());
    // A digit that would go past the longest interval starts anew.
    QString typed = m_typedInterval + digit;
    if (typed.toInt() > most)
        typed = digit;
    // With "144" typed, another "1" would make 1441 minutes, past the limit, so only "1" is kept.
    m_typedInterval = typed;
    // A lone "0" is remembered but not applied, since an interval is at least 1; "0" then "5"
    // gives 5.
    if (typed.toInt() >= 1) {
        (hours ? m_everyHours : m_everyMinutes) = typed.toInt();
        Q_EMIT repeatChanged();
    }
    return true;
}

void NewReminderForm::save()
{
    const Moment now = m_store.clock().now();
    if (!(m_due > now)) {
        // The deadline passed while the form was open; the signal has canSave read again.
        Q_EMIT dueChanged();
        return;
    }
    // The title goes in as typed, without the time's words when the chip shows; only renaming trims.
    const std::optional<TypedReminder> typed = m_typedTime->readingNow();
    // "tea 4m" is four minutes from now, to the second, unless the deadline was set since by hand.
    const Moment due = typed && m_due == m_dueFromTypedTime ? typed->dueFrom(now) : m_due;
    // The title, deadline and rule are all read before the fields are cleared below, because
    // clearing the title can take the chip away and make followTypedTime put the earlier values
    // back.
    const Entry entry = m_store.add(typed ? typed->title : m_title, due - now, due, repeatRule());
    setTitle(QString());
    // Comes after the title is cleared, as values put back at that point could bring an earlier
    // repeat choice with them.
    if (m_repeatIndex != 0) {
        m_repeatIndex = 0;
        Q_EMIT repeatChanged();
    }
    setOpen(false);
    Q_EMIT saved(entry.idText());
}

void NewReminderForm::retranslate()
{
    // Also covers the button's text and the repeat names, which are announced by openChanged
    // although the form neither opens nor closes here.
    Q_EMIT openChanged();
    Q_EMIT dueChanged();
    Q_EMIT repeatChanged();
}
