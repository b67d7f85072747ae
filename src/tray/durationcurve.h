#pragma once

#include <QPointF>

class Preferences;

// The fixed curve that turns the length of a pull into a timer's duration.
namespace DurationCurve {

inline constexpr double alternateFactor = 0.5;

// distance in points, times factor, mapped through the curve; rounded to 5 s below a minute and to
// whole minutes above; never less than 5 s and not capped above.
double durationForDistance(double distance, double factor);

// The straight-line distance from origin to point, scaled by the stored sensitivity and halved
// while the Alt key is held.
double pullDuration(const Preferences& preferences, bool alternateHeld, QPointF point, QPointF origin);

} // namespace DurationCurve
