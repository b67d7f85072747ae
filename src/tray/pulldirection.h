#pragma once

#include <QPointF>
#include <QRectF>

// Which way a pull goes: away from the tray's edge. With the tray at the top of the screen the
// pull goes down (larger y) and the panel hangs below the bell; with the tray at the bottom it
// goes up and the panel stands above the bell.
enum class PullDirection { Down, Up };

namespace Pull {

// How far point lies from origin in the pull's direction; negative when it lies the other way.
constexpr double depth(QPointF origin, QPointF point, PullDirection direction)
{
    return direction == PullDirection::Down ? point.y() - origin.y() : origin.y() - point.y();
}

// A tray bar in the lower half of its screen pulls upward.
inline PullDirection directionFor(const QRectF& bar, const QRectF& screen)
{
    return bar.center().y() > screen.center().y() ? PullDirection::Up : PullDirection::Down;
}

} // namespace Pull
