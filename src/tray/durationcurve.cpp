/*
 * Maps the length of a pull to seconds by linear interpolation between fixed points, each stretch
 * steeper than the one before, then rounds the result. pullDuration() measures the pull and works
 * out the factor; durationForDistance() does the rest.
 */
#include "tray/durationcurve.h"

#include "store/preferences.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DurationCurve {

namespace {
struct CurvePoint
{
    double distance;
    double seconds;
};

constexpr std::array<CurvePoint, 6> curve{{
    {0, 0},
    {72, 300},
    {118, 840},
    {156, 1500},
    {171, 1800},
    {1400, 86400},
}};
} // namespace

double durationForDistance(double distance, double factor)
{
    double d = (distance >= 0) ? distance : 0.0; // NaN fails the test and gives 0 too
    d *= factor;
    // The loop leaves out the last segment, so distances past 171 fall through to it, and beyond
    // 1400 its line simply continues.
    std::size_t segment = curve.size() - 1;
    if (!(d > 0))
        segment = 0;
    else {
        for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
            if (d <= curve[i].distance) {
                segment = i;
                break;
            }
        }
    }
    const CurvePoint previous = curve[segment == 0 ? 0 : segment - 1];
    const CurvePoint next = curve[segment];
    // A scaled distance of 95 lies in the second segment: 300 + 540 * 23 / 46 = 570 s, which
    // rounds to 600.
    const double v = segment == 0
                         ? 0.0
                         : previous.seconds + (next.seconds - previous.seconds) * (d - previous.distance) /
                                                  std::max(next.distance - previous.distance, 1.0);
    const double step = v < 60 ? 5.0 : 60.0;
    return std::max(std::round(v / step) * step, 5.0);
}

double pullDuration(const Preferences& preferences, bool alternateHeld, QPointF point, QPointF origin)
{
    const double distance = std::hypot(point.x() - origin.x(), point.y() - origin.y());
    const double factor = preferences.dragScale() * (alternateHeld ? alternateFactor : 1.0);
    return durationForDistance(distance, factor);
}

} // namespace DurationCurve
