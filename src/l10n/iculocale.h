#pragma once

#include <QString>
#include <unicode/locid.h>

// The ICU locale for a BCP 47 tag; a tag ICU cannot read gives the root locale, so texts are still
// formatted, in ICU's neutral style.
icu::Locale icuLocale(const QString& languageTag);
