#pragma once

#include <QString>

// Bounds on titles, counted in characters as people see them (grapheme clusters), so that 600
// emoji are a 600-character title. A stored title may be of any length (an old list, a to-do
// written elsewhere) and is kept whole; what is typed and what is shown are bounded, since laying
// out a text costs time in proportion to its length.
namespace TitleText {

// The most the form, the title prompt and the title editor accept.
inline constexpr qsizetype maximumTyped = 1000;
// The most any view, tooltip or notification shows of a title.
inline constexpr qsizetype maximumShown = 300;
// Code units that many characters may take at most here: one character can be any number of
// code points, and layout cost follows code units.
inline constexpr qsizetype unitsPerCharacter = 16;
// What a title field lets through before the model cuts it to maximumTyped characters.
inline constexpr qsizetype maximumTypedUnits = maximumTyped * unitsPerCharacter;

// The title as views show it: whole when short enough, otherwise its first characters (never
// splitting one) and an ellipsis.
QString shown(const QString& title);

// What the title editor starts with: at most maximumTyped characters, never splitting one.
QString editable(const QString& title);

// A title that holds nothing but white space names nothing: such an entry is an untitled timer.
QString stored(const QString& title);

} // namespace TitleText
