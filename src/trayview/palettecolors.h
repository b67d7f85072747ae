/*
 * Turns palette values into QColor: an Rgb's channels are divided by 255 to become fractions,
 * while gradient colours already arrive as fractions and pass through unscaled.
 */
#pragma once

#include "tray/warmpalette.h"

#include <QColor>

namespace PaletteColors {

inline QColor color(Rgb rgb, double alpha = 1.0)
{
    return QColor::fromRgbF(static_cast<float>(rgb.red / 255.0), static_cast<float>(rgb.green / 255.0),
                            static_cast<float>(rgb.blue / 255.0), static_cast<float>(alpha));
}

inline QColor gradientAt(double t)
{
    const auto c = WarmPalette::gradientAt(t);
    return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

} // namespace PaletteColors
