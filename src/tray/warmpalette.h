#pragma once

#include <array>

// The warm colours the rope and the countdown pill share, sRGB 0-255.
struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

namespace WarmPalette {
inline constexpr Rgb cream{251, 237, 220};
inline constexpr Rgb tan{223, 186, 146};
inline constexpr Rgb umber{116, 74, 51};
inline constexpr Rgb ivory{255, 245, 229};
inline constexpr Rgb espresso{54, 43, 39};

// The rope's gradient cream, tan, umber, evenly spaced, at location t in [0, 1], as 0-1 components.
std::array<double, 3> gradientAt(double t);
} // namespace WarmPalette
