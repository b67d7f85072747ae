#include "datetexts.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/numfmt.h>

namespace {

icu::Locale icuLocale(const QString& name)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(name.toStdString(), status);
    return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString format(Moment moment, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
               const QString& localeName)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icuLocale(localeName)));
    if (!formatter)
        return moment.toDateTime().toLocalTime().toString(Qt::ISODate);
    icu::UnicodeString text;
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

QString DateTexts::twoDigits(int value, const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icuLocale(localeName), status));
    if (U_FAILURE(status) || !formatter)
        return QString::number(value).rightJustified(2, u'0');
    formatter->setMinimumIntegerDigits(2);
    formatter->setGroupingUsed(false);
    icu::UnicodeString text;
    formatter->format(static_cast<int32_t>(value), text);
    return fromUnicode(text);
}
