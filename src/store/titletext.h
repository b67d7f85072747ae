#pragma once

#include <QString>

// Bounds on titles. A stored title may be of any length (an old list, a to-do written elsewhere)
// and is kept whole; what is typed and what is shown are bounded, since laying out a text costs
// time in proportion to its length.
namespace TitleText {

// The most the form, the title prompt and the title editor accept.
inline constexpr qsizetype maximumTyped = 1000;
// The most any view, tooltip or notification shows of a title.
inline constexpr qsizetype maximumShown = 300;

// The title as views show it: whole when short enough, otherwise its first characters (never
// splitting one) and an ellipsis.
QString shown(const QString& title);

// What the title editor starts with: at most maximumTyped characters, never splitting one.
QString editable(const QString& title);

} // namespace TitleText
