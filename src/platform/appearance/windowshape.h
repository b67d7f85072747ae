#pragma once

#include <QRectF>
#include <QRegion>

class QWindow;

// Cuts a window to a rounded outline where no compositor can show its clear corners, and limits
// where the window takes the pointer (so a shadow around it lets clicks through). X11 only; on
// other platforms nothing happens.
namespace WindowShape {

// The pixels whose centres lie inside the rounded rectangle, rect and radius in points, the
// region in the window's device pixels.
QRegion roundedRegion(const QRectF& rect, double radius, double devicePixelRatio);

// The window shows only inside region (device pixels); an empty region shows all of it.
void setBounding(QWindow* window, const QRegion& region);
// The window takes the pointer only inside region (device pixels); an empty region takes all.
void setInput(QWindow* window, const QRegion& region);

} // namespace WindowShape
