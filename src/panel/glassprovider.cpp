/*
 * Reads a size, a mirror flag and eight colours from an image id and paints them as one rounded
 * sheet on a transparent image. An id with the wrong number of parts or colours gives a null
 * image, while a single unreadable colour only turns transparent. paint() works in points under a
 * scaled painter, so corners and gradients keep their proportion to the sheet at different pixel
 * sizes. The order of the fills matters, as each one blends with what lies below.
 */
#include "glassprovider.h"

#include "tray/panelcontent.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <algorithm>

namespace {

constexpr double radius = PanelContent::cornerRadius;
constexpr double sheenHeight = 72.0;

QColor colourFrom(const QString& digits)
{
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // Eight digits are required so that alpha is present: "80FF0000" is a half-transparent red.
    // fromRgba() keeps that alpha, which the QColor constructor taking a QRgb ignores.
    return ok && digits.size() == 8 ? QColor::fromRgba(value) : QColor(Qt::transparent);
}

} // namespace

GlassProvider::GlassProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage GlassProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QStringList parts = id.split(u'/');
    if (parts.size() != 4)
        return QImage();
    // Text that is no number reads as 0, which the isEmpty() test below turns away.
    const QSizeF points(parts.at(0).toDouble(), parts.at(1).toDouble());
    const QStringList colours = parts.at(3).split(u',');
    if (points.isEmpty() || colours.size() != 8)
        return QImage();
    Layers layers{colourFrom(colours.at(0)), colourFrom(colours.at(1)), colourFrom(colours.at(2)),
                  colourFrom(colours.at(3)), colourFrom(colours.at(4)), colourFrom(colours.at(5)),
                  colourFrom(colours.at(6)), colourFrom(colours.at(7))};
    // Drawn at the size asked for (the item's in device pixels), else at the size in points;
    // never larger than a screen could want.
    QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : points.toSize();
    // Each side is limited by itself: 10000 by 100 becomes 8192 by 100, and paint() scales the two
    // axes separately to fit.
    pixels = pixels.boundedTo(QSize(8192, 8192));
    const QImage image = paint(points, pixels, parts.at(2) == u"1", layers);
    if (size)
        *size = image.size();
    return image;
}

QImage GlassProvider::paint(QSizeF size, QSize pixels, bool mirrored, const Layers& layers)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Keeps the painter off an image without pixels and the scale below from dividing by zero.
    if (pixels.isEmpty() || size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are points: a sheet 400 wide in an image 800 wide is scaled by 2.
    painter.scale(pixels.width() / size.width(), pixels.height() / size.height());
    const QRectF sheet(QPointF(0, 0), size);
    QPainterPath outline;
    outline.addRoundedRect(sheet, radius, radius);
    // Holds for every fill that follows, which leaves the corners outside the outline transparent.
    painter.setClipPath(outline);

    painter.fillRect(sheet, layers.backdrop);
    painter.fillRect(sheet, layers.wash);

    // The light across from the leading top corner, brightening what lies below it.
    const QPointF leadingTop = mirrored ? sheet.topRight() : sheet.topLeft();
    const QPointF trailingBottom = mirrored ? sheet.bottomLeft() : sheet.bottomRight();
    QLinearGradient diagonal(leadingTop, trailingBottom);
    diagonal.setColorAt(0, layers.diagonalStart);
    diagonal.setColorAt(0.5, layers.diagonalMiddle);
    diagonal.setColorAt(1, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(sheet, diagonal);
    // Screen blending can only lighten, so a dark shade would have no effect if the mode stayed
    // on.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Full colour within 8 points of the leading top corner, fading out at 320.
    QRadialGradient glow(leadingTop, 320, leadingTop, 8);
    glow.setColorAt(0, layers.glow);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(sheet, glow);

    QLinearGradient sheen(sheet.topLeft(), sheet.bottomLeft());
    sheen.setColorAt(0, layers.sheenTop);
    sheen.setColorAt(0.5, layers.sheenMiddle);
    sheen.setColorAt(1, Qt::transparent);
    // A sheet lower than the strip is filled only to its own height.
    painter.fillRect(QRectF(sheet.topLeft(), QSizeF(size.width(), std::min(sheenHeight, size.height()))),
                     sheen);

    QLinearGradient shade(sheet.topLeft(), sheet.bottomLeft());
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, layers.shade);
    painter.fillRect(sheet, shade);
    return image;
}
