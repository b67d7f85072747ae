#pragma once

#include <QColor>
#include <QList>
#include <QQuickImageProvider>
#include <QSizeF>

// Paints the layers of the large glass sheet under its outlines, for
// "image://glass/<width>/<height>/<mirrored 0|1>/<colours>", the size in points and the colours as
// AARRGGBB digits joined by commas, back to front: backdrop, wash, diagonal start and middle,
// glow, sheen top and middle, shade. The diagonal light is blended with the screen mode, which a
// scene of plain items cannot do.
class GlassProvider : public QQuickImageProvider
{
public:
    GlassProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    struct Layers
    {
        QColor backdrop, wash, diagonalStart, diagonalMiddle, glow, sheenTop, sheenMiddle, shade;
    };
    // The sheet of size points drawn into an image of pixels (its device size).
    static QImage paint(QSizeF size, QSize pixels, bool mirrored, const Layers& layers);
};
