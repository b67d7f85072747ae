#pragma once

#include "tray/pullgesture.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>

// Reads the pointer and window positions straight from the X server, for moments when no event
// tells them (the pointer far from any window of ours, a tray that moved).
namespace XcbPointer {

// Position, primary button and Alt key as the server has them now.
std::optional<PointerSample> sample();

// Where the pointer is, when the X server knows. Under XWayland a pointer over a Wayland surface
// (a native panel such as waybar) is over no X window, and the server keeps an old position.
std::optional<QPointF> knownPosition();

// From the server's pixels to Qt's device-independent pixels: each screen keeps its top-left
// corner and divides the rest by its pixel ratio.
QPointF toLogical(QPointF native);
QRectF toLogical(const QRectF& native);

// A window's rectangle on the screen, and the rectangle of the top-level window holding it.
std::optional<QRectF> windowRect(std::uint32_t window);
std::optional<QRectF> topLevelRect(std::uint32_t window);

} // namespace XcbPointer
