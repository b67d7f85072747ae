/*
 * Computes colours and positions for a rope, without drawing or keeping state. gradientAt blends
 * three colour stops, while the RopeGeometry functions derive a pull's depth, gradient end, label
 * box and repaint rectangles from its points. Fractions are held to 0 to 1, and NaN counts as 0.
 */
#include "tray/ropegeometry.h"

#include "tray/warmpalette.h"

#include <algorithm>
#include <cmath>

namespace WarmPalette {

std::array<double, 3> gradientAt(double t)
{
    const std::array<Rgb, 3> stops{cream, tan, umber};
    const double clamped = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    const double scaled = clamped * 2.0;
    // At t = 1 scaled is 2; the cap keeps lower + 1 inside the three stops and lets f reach 1,
    // giving umber. At t = 0.75 the result lies halfway from tan to umber.
    const int lower = std::min(static_cast<int>(scaled), 1);
    const double f = scaled - lower;
    const Rgb a = stops[static_cast<std::size_t>(lower)];
    const Rgb b = stops[static_cast<std::size_t>(lower) + 1];
    auto mix = [f](int x, int y) { return (x + (y - x) * f) / 255.0; };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

} // namespace WarmPalette

namespace RopeGeometry {

double depthFraction(QPointF start, QPointF end, const QRectF& bounds, PullDirection direction)
{
    double t = Pull::depth(start, end, direction);
    const double room =
        direction == PullDirection::Down ? bounds.bottom() - start.y() : start.y() - bounds.top();
    // With less than one point of room the depth stays undivided, which avoids dividing by zero or
    // a negative number.
    if (room >= 1)
        t /= room;
    if (std::isnan(t))
        return 0.0;
    return std::clamp(t, 0.0, 1.0);
}

QPointF gradientEnd(QPointF start, const QRectF& bounds, PullDirection direction)
{
    return {start.x(), direction == PullDirection::Down ? bounds.bottom() : bounds.top()};
}

QRectF labelBox(QPointF end, QSizeF bounds, double captionWidth, double deadlineWidth)
{
    const double width = std::max(captionWidth, deadlineWidth) + 30;
    const double x =
        end.x() >= width + 15 ? end.x() - width - 12 : std::min(end.x() + 12, bounds.width() - width - 4);
    const double y = std::min(std::max(end.y() - labelHeight / 2, 2.0), bounds.height() - labelHeight - 4);
    return {x, y, width, labelHeight};
}

QList<QRectF> ropeCover(QPointF start, QPointF end)
{
    // The widest part along the rope is the shadow line; the knobs and the ring sit on the ends.
    constexpr double margin = shadowWidth / 2 + 1.5;
    constexpr double endMargin = ringDiameter / 2 + ringWidth / 2 + 1.5;
    constexpr double pieceLength = 48.0;

    QList<QRectF> cover;
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    // A length of 100 gives 3 pieces; a zero length still gives one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / pieceLength)));
    for (int i = 0; i < pieces; ++i) {
        const QPointF a = start + d * (static_cast<double>(i) / pieces);
        const QPointF b = start + d * (static_cast<double>(i + 1) / pieces);
        // Normalized first, because a pull to the left or upward gives negative sizes, which the
        // margins would not widen properly.
        cover.append(QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin));
    }
    const QPointF e(endMargin, endMargin);
    cover.append(QRectF(start - e, start + e));
    cover.append(QRectF(end - e, end + e));
    return cover;
}

} // namespace RopeGeometry
