#pragma once

#include <iterator>

// The quick starts: an untitled timer of 5, 15 or 60 minutes, from the panel or the bell's menu.
struct QuickStart
{
    const char16_t* text; // the lookup key of its label
    int seconds;
};

inline constexpr QuickStart quickStartChoices[] = {{u"5 min", 300}, {u"15 min", 900}, {u"1 hour", 3600}};
inline constexpr int quickStartCount = static_cast<int>(std::size(quickStartChoices));
