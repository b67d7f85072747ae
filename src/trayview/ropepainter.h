#pragma once

#include "tray/pulldirection.h"
#include "tray/ropegeometry.h"

#include <QFont>
#include <QImage>
#include <QRegion>

class QPainter;

// Draws the rope: shadow line, gradient band coloured by depth, knobs, ring and label box.
namespace RopePainter {

// Pixel-sized, so it measures the same on every device.
QFont labelFont();
// The label box for this rope, measured with the label font.
QRectF labelBox(const Rope& rope, const QRectF& bounds);
// Everything the rope and its label cover; what must be repainted when it moves away or arrives.
QRegion coverage(const Rope& rope, const QRectF& bounds);
// The exact outline of what is drawn, for a window that cannot be see-through.
QRegion shape(const Rope& rope, const QRectF& bounds);
// The label box's picture, kept while its size and the pixel ratio stay: drawn as a path at every
// sample it would cost as much as the rest of the rope together.
struct LabelBoxCache
{
    QImage image;
    QSizeF size;
    qreal ratio = 0;
};

// Erases dirty and draws the rope into it. The label box lands on whole device pixels.
void paint(QPainter& painter, const Rope& rope, const QRectF& bounds, PullDirection direction,
           const QRegion& dirty, LabelBoxCache* cache = nullptr);

} // namespace RopePainter
