/*
 * Answers the number of presets, their lengths and their translated labels from one constant
 * table, so an index must lie between 0 and count() - 1.
 */
#include "tray/quickstarts.h"

#include "l10n/l10n.h"

#include <iterator>

namespace {

struct QuickStart
{
    const char16_t* text;
    int seconds;
};

// Lookup keys: the texts.
constexpr QuickStart choices[] = {{u"5 min", 300}, {u"15 min", 900}, {u"1 hour", 3600}};

} // namespace

namespace QuickStarts {

int count()
{
    return static_cast<int>(std::size(choices));
}

int seconds(int index)
{
    return choices[index].seconds;
}

QString label(const L10n& l10n, int index)
{
    return l10n.string(QString::fromUtf16(choices[index].text));
}

} // namespace QuickStarts
