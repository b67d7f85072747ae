/*
 * Turns second counts into text for the interface. The rounding methods settle a whole number of
 * seconds first, then hand it to formatDuration, which splits it into units and has ICU write
 * them. Its formatter comes from a cache that even const calls may refill, keyed by the interface
 * language read at each call. A deadline skips that path: it adds the seconds to the clock's
 * present time and formats the result with Qt.
 */
#include "tray/durationtexts.h"

#include "l10n/iculocale.h"
#include "l10n/l10n.h"
#include "store/clock.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <string_view>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <vector>

namespace {

// The narrowest units that still read as time: Japanese narrow units are Latin letters ("25m"),
// Ukrainian narrow minutes look like a times sign ("2х"), Turkish narrow hours like seconds ("4s").
UMeasureFormatWidth widthFor(const icu::Locale& locale)
{
    const std::string_view language = locale.getLanguage();
    return language == "ja" || language == "uk" || language == "tr" ? UMEASFMT_WIDTH_SHORT
                                                                    : UMEASFMT_WIDTH_NARROW;
}

} // namespace

// One formatter per locale; a change of language makes a new one at the next call.
struct DurationTexts::FormatterCache
{
    QString localeName;
    std::unique_ptr<icu::MeasureFormat> formatter;

    // The cache keeps ownership: the pointer holds only until a call with another name replaces
    // the formatter. After a failure it is null, so the next call tries again even for the same
    // name.
    icu::MeasureFormat* formatterFor(const QString& name)
    {
        if (formatter && name == localeName)
            return formatter.get();
        localeName = name;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icuLocale(name);
        formatter = std::make_unique<icu::MeasureFormat>(locale, widthFor(locale), status);
        if (U_FAILURE(status))
            formatter.reset();
        return formatter.get();
    }
};

DurationTexts::DurationTexts(const L10n& l10n, const Clock& clock)
    : m_l10n(l10n), m_clock(clock), m_cache(std::make_unique<FormatterCache>())
{
}

DurationTexts::~DurationTexts() = default;

QString DurationTexts::formatDuration(qint64 seconds, Units units) const
{
    const QString fallback = QString::number(seconds);
    icu::MeasureFormat* formatter = m_cache->formatterFor(m_l10n.localeName());
    if (!formatter)
        return fallback;

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    // The unit is created before this body runs, so it may arrive when status has already failed.
    // A Measure adopts its unit; when none is built, the unit must be deleted here.
    auto append = [&](double amount, icu::MeasureUnit* unit) {
        if (U_SUCCESS(status))
            measures.emplace_back(icu::Formattable(amount), unit, status);
        else
            delete unit;
    };
    const bool negative = seconds < 0;
    const qint64 magnitude = negative ? -seconds : seconds;
    const double sign = negative ? -1.0 : 1.0;
    // Leading zero units are dropped; later zero units are kept ("1h 0m").
    switch (units) {
    case Units::Seconds:
        append(sign * static_cast<double>(magnitude), icu::MeasureUnit::createSecond(status));
        break;
    // Seconds past the last whole minute are dropped: 3659 gives 1 hour and 0 minutes. Callers
    // that want rounding up do it beforehand.
    case Units::HoursMinutes: {
        const qint64 hours = magnitude / 3600;
        const qint64 minutes = (magnitude % 3600) / 60;
        if (hours != 0)
            append(sign * static_cast<double>(hours), icu::MeasureUnit::createHour(status));
        append(sign * static_cast<double>(minutes), icu::MeasureUnit::createMinute(status));
        break;
    }
    // Minutes are not carried into hours: 3725 gives 62 minutes and 5 seconds.
    case Units::MinutesSeconds: {
        const qint64 minutes = magnitude / 60;
        const qint64 rest = magnitude % 60;
        if (minutes != 0)
            append(sign * static_cast<double>(minutes), icu::MeasureUnit::createMinute(status));
        append(sign * static_cast<double>(rest), icu::MeasureUnit::createSecond(status));
        break;
    }
    }
    if (U_FAILURE(status) || measures.empty())
        return fallback;
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    formatter->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status) || text.isEmpty())
        return fallback;
    // The length is passed because ICU's buffer need not end in a null; QString copies the
    // characters before text goes away.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString DurationTexts::durationText(double seconds) const
{
    // Rounding comes before the choice of unit, so 59.2 becomes 60 and reads as one minute, not as
    // 60 seconds.
    const auto n = static_cast<qint64>(std::ceil(seconds));
    if (n < 0)
        return formatDuration(0, Units::Seconds);
    if (n < 60)
        return formatDuration(n, Units::Seconds);
    // Adding 59 before the integer division rounds up: 61 becomes 120, and 3541 becomes 3600,
    // shown as 1 hour and 0 minutes.
    return formatDuration((n + 59) / 60 * 60, Units::HoursMinutes);
}

QString DurationTexts::preciseDurationText(double seconds) const
{
    if (seconds >= 60) {
        // The fraction is cut off here, not rounded up: 90.7 shows 1 minute and 30 seconds.
        const auto whole = static_cast<qint64>(std::trunc(seconds));
        if (whole % 60 != 0)
            return formatDuration(whole, Units::MinutesSeconds);
    }
    return durationText(seconds);
}

QString DurationTexts::pullCaption(double seconds) const
{
    return m_l10n.format(QStringLiteral("In %@"), preciseDurationText(seconds));
}

QString DurationTexts::pullDeadline(double seconds) const
{
    // Only the time of day is kept, so 20 minutes from 23:50 reads as 00:10 with no sign of the
    // next day.
    const QTime time = (m_clock.now() + seconds).toDateTime().toLocalTime().time();
    const QString text = QLocale(m_l10n.systemLocaleName()).toString(time, QLocale::ShortFormat);
    return m_l10n.format(QStringLiteral("At %@"), text);
}
