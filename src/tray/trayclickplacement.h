#pragma once

#include "tray/pulldirection.h"

#include <QPointF>
#include <QRectF>

// Where the panel hangs when the tray reports only a click position (StatusNotifierItem hosts),
// or when there is no tray at all.
namespace TrayClickPlacement {

// How far from a click inside a bar of unknown height the panel keeps, so it does not cover it.
inline constexpr double clickClearance = 12.0;

struct Placement
{
    QPointF anchor;
    PullDirection direction = PullDirection::Down;
};

// At the click, hanging from the nearer of the screen's top and bottom edges: from the edge of
// the work area when the click lies in a bar that reserves its room, else just past the click.
Placement atClick(QPointF click, const QRectF& screen, const QRectF& workArea);

// No tray: at the top centre of the work area.
Placement topCentre(const QRectF& workArea);

} // namespace TrayClickPlacement
