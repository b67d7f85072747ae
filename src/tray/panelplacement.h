#pragma once

#include "tray/pulldirection.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where the panel goes: centred on the anchor, 3 points off the tray's bar, at least 4 points
// inside the left and right edges of the area it may cover (the work area of the bell's screen),
// and never taller than reaches 4 points short of that area's far edge: the content scrolls.
namespace PanelPlacement {

inline constexpr double anchorGap = 3.0;
inline constexpr double edgeMargin = 4.0;

// None when there is no screen or anchor yet, or the size is empty. display is the area the
// panel may cover.
std::optional<QRectF> frame(const std::optional<QRectF>& display, const std::optional<QPointF>& anchor,
                            QSizeF size, PullDirection direction);

// The point the panel hangs from: the bell's middle (or the press when it lies off the bell) on
// the bar's edge that faces the screen.
QPointF anchorFor(QPointF press, const std::optional<QRectF>& bell, const QRectF& bar,
                  PullDirection direction);

} // namespace PanelPlacement
