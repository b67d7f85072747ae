/*
 * Parses a language tag with ICU, which reports failure through status rather than an exception.
 */
#include "l10n/iculocale.h"

icu::Locale icuLocale(const QString& languageTag)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(languageTag.toStdString(), status);
    return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}
