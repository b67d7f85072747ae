/*
 * Computes the panel's rectangle: anchorFor() picks the point it hangs from at a press, and
 * frame() fits the panel between that point and the edges of the area it may cover.
 */
#include "tray/panelplacement.h"

#include <algorithm>

namespace PanelPlacement {

std::optional<QRectF> frame(const std::optional<QRectF>& display, const std::optional<QPointF>& anchor,
                            QSizeF size, PullDirection direction)
{
    if (!display || !anchor || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    const double w = size.width();
    double x = anchor->x() - w / 2;
    // The left margin is applied last, so it wins when the panel is too wide for both. On a
    // display from 0 to 1000, a 300-wide panel anchored at 950 moves from 800 to 696.
    x = std::min(x, display->right() - w - edgeMargin);
    x = std::max(display->left() + edgeMargin, x);
    // The edge at the bell stays where it is; the far edge keeps the margin from the screen's.
    const bool down = direction == PullDirection::Down;
    const double room = down ? display->bottom() - edgeMargin - (anchor->y() + anchorGap)
                             : anchor->y() - anchorGap - (display->top() + edgeMargin);
    // With no room at all the full height is kept, not a zero or negative one.
    const double h = room > 0 ? std::min(size.height(), room) : size.height();
    const double y = down ? anchor->y() + anchorGap : anchor->y() - anchorGap - h;
    return QRectF(x, y, w, h);
}

QPointF anchorFor(QPointF press, const std::optional<QRectF>& bell, const QRectF& bar,
                  PullDirection direction)
{
    double x = press.x();
    // A press up to one point outside the bell still counts as on it.
    if (bell && bell->adjusted(-1, -1, 1, 1).contains(press))
        x = bell->center().x();
    return {x, direction == PullDirection::Down ? bar.bottom() : bar.top()};
}

} // namespace PanelPlacement
