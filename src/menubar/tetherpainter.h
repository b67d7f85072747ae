#pragma once

#include "menubar/pulldirection.h"
#include "menubar/tethergeometry.h"

#include <QFont>
#include <QRegion>

class QPainter;

// Draws the rope: shadow line, gradient band coloured by depth, knobs, ring and label box.
namespace TetherPainter {

// Pixel-sized, so it measures the same on every device.
QFont labelFont();
// The label box for this rope, measured with the label font.
QRectF labelBox(const Tether& tether, const QRectF& bounds);
// Everything the rope and its label cover; what must be repainted when it moves away or arrives.
QRegion coverage(const Tether& tether, const QRectF& bounds);
// The exact outline of what is drawn, for a window that cannot be see-through.
QRegion shape(const Tether& tether, const QRectF& bounds);
// Erases dirty and draws the rope into it.
void paint(QPainter& painter, const Tether& tether, const QRectF& bounds, PullDirection direction,
           const QRegion& dirty);

} // namespace TetherPainter
