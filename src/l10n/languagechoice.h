#pragma once

#include <QString>

// Where the interface language the user chose is kept (the settings); L10n reads it at every
// lookup.
class LanguageChoice
{
public:
    virtual ~LanguageChoice() = default;
    // The code of the chosen language; "" follows the system.
    virtual QString uiLanguage() const = 0;
};
