#pragma once

#include "tray/pulldirection.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// The rope of one pull, in the overlay's coordinates.
struct Rope
{
    QPointF start;    // the press position
    QPointF end;      // the pointer
    QString caption;  // the duration
    QString deadline; // the time of day it falls due
    bool retracting = false;
};

// Where the rope's parts go; the overlay paints what these place.
namespace RopeGeometry {

inline constexpr double knobDiameter = 14.0;
inline constexpr double ringDiameter = 16.0;
inline constexpr double ringWidth = 2.0;
inline constexpr double shadowWidth = 5.5;
inline constexpr double bandHalfWidth = 2.0;
inline constexpr double labelHeight = 74.0;
inline constexpr double labelRadius = 13.0;
inline constexpr double labelFontSize = 15.0;

// How far the loose end has come from the start towards the screen edge the pull heads for, 0 to 1.
double depthFraction(QPointF start, QPointF end, const QRectF& bounds, PullDirection direction);
// The gradient runs from the start straight to that edge.
QPointF gradientEnd(QPointF start, const QRectF& bounds, PullDirection direction);

// The label box beside the pointer: left of it when there is room, else right of it; centred on it
// vertically, 2 points from the top edge and 4 from the bottom at least, the bottom rule winning.
QRectF labelBox(QPointF end, QSizeF bounds, double captionWidth, double deadlineWidth);
// The bottom of each text line's box, measured in the box.
inline double captionLineBottom(const QRectF& box)
{
    return box.top() + labelHeight / 2 - 3;
}
inline double deadlineLineBottom(const QRectF& box)
{
    return box.top() + labelHeight / 2 + 22;
}
inline double textLeft(const QRectF& box)
{
    return box.left() + 15;
}

// Rectangles that together cover everything the rope draws between start and end (not the label),
// tight enough that a long diagonal rope repaints a thin strip rather than its bounding box.
QList<QRectF> ropeCover(QPointF start, QPointF end);

} // namespace RopeGeometry
