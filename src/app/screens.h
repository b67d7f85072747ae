#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>

class QScreen;

// The screens a pull and the panel are placed on, found by their frames in global coordinates.
namespace Screens {
// The frame of the first screen that contains point.
std::optional<QRectF> containing(QPointF point);
// The screen with that frame, or the one under its centre.
QScreen* withFrame(const QRectF& frame);
} // namespace Screens
