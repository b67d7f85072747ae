#pragma once

#include <QString>

class L10n;

// The quick starts: an untitled timer of 5, 15 or 60 minutes, from the panel or the bell's menu.
namespace QuickStarts {

int count();
int seconds(int index);
// In the interface language.
QString label(const L10n& l10n, int index);

} // namespace QuickStarts
