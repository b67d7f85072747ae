/*
 * Computes the panel's position: anchorFor turns a press into a point on the bar's edge, and frame
 * centres the panel on it.
 */
#include "menubar/panelplacement.h"

#include <algorithm>

namespace PanelPlacement {

std::optional<QRectF> frame(const std::optional<QRectF>& display, const std::optional<QPointF>& anchor,
                            QSizeF size, PullDirection direction)
{
    // Written as a negated comparison so that NaN sizes are refused too.
    if (!display || !anchor || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    const double w = size.width();
    const double h = size.height();
    double x = anchor->x() - w / 2;
    x = std::min(x, display->right() - w - edgeMargin);
    // The left limit comes last, so a panel wider than the display keeps its left edge in view.
    x = std::max(display->left() + edgeMargin, x);
    const double y = direction == PullDirection::Down ? anchor->y() + anchorGap : anchor->y() - anchorGap - h;
    return QRectF(x, y, w, h);
}

QPointF anchorFor(QPointF press, const std::optional<QRectF>& bell, const QRectF& bar,
                  PullDirection direction)
{
    double x = press.x();
    if (bell && bell->adjusted(-1, -1, 1, 1).contains(press))
        x = bell->center().x();
    return {x, direction == PullDirection::Down ? bar.bottom() : bar.top()};
}

} // namespace PanelPlacement
