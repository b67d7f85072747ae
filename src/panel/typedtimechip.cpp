/*
 * Turns the title being typed into an optional reading of a time, and that reading into the chip's
 * text. Each keystroke goes through read, which keeps the title and the reading and signals only
 * when the reading differs. On saving, readingNow reads the kept title again at the current
 * moment. Removing the chip remembers its time words, and readAt drops a reading made of those
 * same words.
 */
#include "typedtimechip.h"

#include "datetexts.h"
#include "l10n/l10n.h"
#include "repeattexts.h"
#include "store/clock.h"

#include <QLocale>

TypedTimeChip::TypedTimeChip(const L10n& l10n, const Clock& clock, QObject* parent)
    : QObject(parent), m_l10n(l10n), m_clock(clock), m_durations(l10n, clock)
{
}

void TypedTimeChip::read(const QString& typed)
{
    m_typed = typed;
    std::optional<TypedReminder> reading = readAt(m_clock.now());
    const auto sameReading = [](const TypedReminder& a, const TypedReminder& b) {
        return a.timeStart == b.timeStart && a.timeEnd == b.timeEnd && a.title == b.title &&
               a.seconds == b.seconds && a.due == b.due && a.repeat == b.repeat;
    };
    // The readings are compared only when both exist: the first test rules out one without the
    // other, the second ends early when there is none.
    const bool same =
        reading.has_value() == m_reading.has_value() && (!reading || sameReading(*reading, *m_reading));
    m_reading = std::move(reading);
    if (!same)
        Q_EMIT changed();
}

std::optional<TypedReminder> TypedTimeChip::readAt(Moment now) const
{
    if (m_typed.trimmed().isEmpty())
        return std::nullopt;
    // Made at the first word typed, not with every panel that opens.
    if (!m_words)
        m_words = TypedWords::forLocale(m_l10n.localeName());
    std::optional<TypedReminder> reading = TypedReminders::read(m_typed, *m_words, now);
    // Compares the words, not their position: with "4m" removed from "tea 4m", it stays removed in
    // "green tea 4m", while "tea 5m" shows a chip again.
    if (reading && !m_removedWords.isEmpty() &&
        m_typed.sliced(reading->timeStart, reading->timeEnd - reading->timeStart) == m_removedWords)
        return std::nullopt;
    return reading;
}

std::optional<TypedReminder> TypedTimeChip::readingNow() const
{
    return m_reading ? readAt(m_clock.now()) : std::nullopt;
}

QString TypedTimeChip::timeWords() const
{
    return m_reading ? m_typed.sliced(m_reading->timeStart, m_reading->timeEnd - m_reading->timeStart)
                     : QString();
}

QString TypedTimeChip::text() const
{
    if (!m_reading)
        return {};
    const Moment now = m_clock.now();
    // A plain duration is shown as typed, not counted down. With a repeat the rule is described
    // instead, even if seconds are set.
    if (m_reading->seconds && !m_reading->repeat)
        return m_l10n.format(QStringLiteral("In %@"), m_durations.preciseDurationText(*m_reading->seconds));
    const Moment due = m_reading->dueFrom(now);
    if (m_reading->repeat)
        return RepeatTexts::describe(*m_reading->repeat, due, m_l10n);
    const QDateTime local = due.toDateTime().toLocalTime();
    // Today's time in the desktop's own style, as the title prompt shows times; another day with its date.
    const QString when = local.date() == now.toDateTime().toLocalTime().date()
                             ? QLocale(m_l10n.systemLocaleName()).toString(local.time(), QLocale::ShortFormat)
                             : DateTexts::dueText(due, m_l10n.localeName());
    return m_l10n.format(QStringLiteral("At %@"), when);
}

QString TypedTimeChip::removeName() const
{
    return m_reading ? m_l10n.format(QStringLiteral("Keep “%@” in the title"), timeWords()) : QString();
}

void TypedTimeChip::remove()
{
    if (!m_reading)
        return;
    // Taken before the reset, since timeWords is empty without a reading.
    m_removedWords = timeWords();
    m_reading.reset();
    Q_EMIT changed();
}

void TypedTimeChip::retranslate()
{
    // The words must go first, so that read makes them for the new language. With the reading
    // cleared too, read signals nothing if it finds no time; the signal at the end then hides a
    // chip that was shown.
    m_words.reset();
    m_reading.reset();
    read(m_typed);
    Q_EMIT changed();
}
