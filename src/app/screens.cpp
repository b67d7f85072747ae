/*
 * Matches points and frames against the geometry of the screens connected at the moment of the
 * call.
 */
#include "screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace Screens {

std::optional<QRectF> containing(QPointF point)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QRectF frame(screen->geometry());
        // Right and bottom edges are excluded: with screens at 0–1920 and 1920–3840, x = 1920
        // belongs to the second alone.
        if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
            point.y() < frame.bottom())
            return frame;
    }
    return std::nullopt;
}

QScreen* withFrame(const QRectF& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (QRectF(screen->geometry()) == frame)
            return screen;
    }
    // Null when no screen lies there either.
    return QGuiApplication::screenAt(frame.center().toPoint());
}

} // namespace Screens
