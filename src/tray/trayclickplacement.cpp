/*
 * Turns a reported click, or the lack of a tray, into the panel's anchor point and hanging
 * direction.
 */
#include "tray/trayclickplacement.h"

#include <algorithm>

namespace TrayClickPlacement {

bool isPlausibleClick(QPointF click, const QRectF& screen)
{
    // Both coordinates must be small to be rejected here, so (10, 500) goes on to the edge test.
    if (click.x() < largestIcon && click.y() < largestIcon)
        return false;
    if (!screen.contains(click))
        return false;
    const double fromEdge = std::min({click.x() - screen.left(), screen.right() - click.x(),
                                      click.y() - screen.top(), screen.bottom() - click.y()});
    return fromEdge <= deepestBar;
}

Placement atClick(QPointF click, const QRectF& screen, const QRectF& workArea)
{
    Placement placement;
    placement.direction = click.y() > screen.center().y() ? PullDirection::Up : PullDirection::Down;
    double y = 0;
    // With the work area starting at y = 32, a click at y = 10 anchors at 32; with it starting at
    // 0, the anchor is 10 + 12 = 22.
    if (placement.direction == PullDirection::Down)
        y = click.y() < workArea.top() ? workArea.top() : click.y() + clickClearance;
    else
        y = click.y() > workArea.bottom() ? workArea.bottom() : click.y() - clickClearance;
    placement.anchor = QPointF(click.x(), y);
    return placement;
}

Placement topCentre(const QRectF& screen, const QRectF& workArea)
{
    const double top =
        workArea.top() > screen.top() ? workArea.top() : screen.top() + undescribedBarClearance;
    return {QPointF(workArea.center().x(), top), PullDirection::Down};
}

} // namespace TrayClickPlacement
