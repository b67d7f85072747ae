/*
 * Writes dates, times, weekdays and numbers in the conventions of a given locale, using ICU. The
 * public functions are thin choices of style over three helpers: format() for dates and times,
 * hourCycle() for the clock a locale uses and number() for digits. ICU formatters and symbols are
 * made anew at each call, so nothing is shared between calls. When ICU cannot provide one, a
 * plainer text is returned instead of an error.
 */
#include "datetexts.h"

#include "l10n/iculocale.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

namespace {

QString fromUnicode(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // the ICU buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString format(Moment moment, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
               const QString& localeName)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icuLocale(localeName)));
    // The fallback ignores both styles and the locale: even a date-only request gets an ISO date
    // with its time.
    if (!formatter)
        return moment.toDateTime().toLocalTime().toString(Qt::ISODate);
    icu::UnicodeString text;
    // ICU counts milliseconds since the epoch as a double, hence the factor 1000.0.
    formatter->format(moment.unixSeconds() * 1000.0, text);
    return fromUnicode(text);
}

} // namespace

QString DateTexts::dueText(Moment moment, const QString& localeName)
{
    return format(moment, icu::DateFormat::kMedium, icu::DateFormat::kShort, localeName);
}

QString DateTexts::dateText(Moment moment, const QString& localeName)
{
    return format(moment, icu::DateFormat::kMedium, icu::DateFormat::kNone, localeName);
}

namespace {

UDateFormatHourCycle hourCycle(const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeName), status));
    // Failure counts as the 0 to 23 clock, so usesTwelveHourClock() is false then and hourText()
    // shows no AM or PM.
    if (U_FAILURE(status) || !generator)
        return UDAT_HOUR_CYCLE_23;
    const UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
    return U_FAILURE(status) ? UDAT_HOUR_CYCLE_23 : cycle;
}

QString number(int value, int minimumDigits, const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icuLocale(localeName), status));
    // The fallback pads with zeros as well, 7 with two digits giving "07", but in ASCII digits
    // whatever the locale.
    if (U_FAILURE(status) || !formatter)
        return QString::number(value).rightJustified(minimumDigits, u'0');
    // A minimum only: longer numbers keep all their digits. With grouping off, 2024 gets no
    // thousands separator.
    formatter->setMinimumIntegerDigits(minimumDigits);
    formatter->setGroupingUsed(false);
    icu::UnicodeString text;
    formatter->format(static_cast<int32_t>(value), text);
    return fromUnicode(text);
}

} // namespace

bool DateTexts::usesTwelveHourClock(const QString& localeName)
{
    const UDateFormatHourCycle cycle = hourCycle(localeName);
    return cycle == UDAT_HOUR_CYCLE_11 || cycle == UDAT_HOUR_CYCLE_12;
}

QString DateTexts::hourText(int hour, const QString& localeName)
{
    const UDateFormatHourCycle cycle = hourCycle(localeName);
    // Expects hour as 0 to 23. The 24 cycle runs from 1 to 24, so midnight is shown as 24 there
    // and as 00 in the 23 cycle.
    if (cycle == UDAT_HOUR_CYCLE_23 || cycle == UDAT_HOUR_CYCLE_24)
        return number(cycle == UDAT_HOUR_CYCLE_24 && hour == 0 ? 24 : hour, 2, localeName);
    // The 12 cycle shows 0 and 12 as 12, the 11 cycle shows both as 0; 13 becomes 1 in either.
    const int shown = cycle == UDAT_HOUR_CYCLE_12 && hour % 12 == 0 ? 12 : hour % 12;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icuLocale(localeName), status);
    int32_t count = 0;
    // The strings belong to symbols, which must live until the period has been copied below.
    const icu::UnicodeString* periods = U_SUCCESS(status) ? symbols.getAmPmStrings(count) : nullptr;
    const QString period = periods && count == 2 ? fromUnicode(periods[hour < 12 ? 0 : 1])
                                                 : QString::fromLatin1(hour < 12 ? "AM" : "PM");
    return number(shown, 1, localeName) + u' ' + period;
}

QString DateTexts::timeText(Moment moment, const QString& localeName)
{
    return format(moment, icu::DateFormat::kNone, icu::DateFormat::kShort, localeName);
}

QString DateTexts::weekdayText(Moment moment, const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    // "cccc": the name standing alone, as it does in "Every Monday".
    icu::SimpleDateFormat formatter(icu::UnicodeString(u"cccc"), icuLocale(localeName), status);
    // Qt's full day name stands in here, without regard to localeName.
    if (U_FAILURE(status))
        return moment.toDateTime().toLocalTime().toString(QStringLiteral("dddd"));
    icu::UnicodeString text;
    formatter.format(moment.unixSeconds() * 1000.0, text);
    return fromUnicode(text);
}

QString DateTexts::numberText(int value, const QString& localeName)
{
    return number(value, 1, localeName);
}

QString DateTexts::twoDigits(int value, const QString& localeName)
{
    return number(value, 2, localeName);
}
