/*
 * Turns an image id into a picture of a bundled SVG. requestImage() splits the id into name and
 * colour, gets the source from symbolSource(), writes the colour into its text and paints it on a
 * transparent image. An unknown symbol gives a blank image, not an error.
 */
#include "symbolprovider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

SymbolProvider::SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QByteArray SymbolProvider::symbolSource(const QString& name)
{
    // Names come from our own QML; still, nothing outside the icon folder can be named.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return QByteArray();
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // "clock/80FF0000" gives the name "clock" and the colour "#80FF0000", red at about half
    // opacity. Without a slash the whole id is the name and the colour is black.
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    QColor colour(slash < 0 ? QStringLiteral("black") : u'#' + id.mid(slash + 1));
    if (!colour.isValid())
        colour = Qt::black;

    QByteArray source = symbolSource(name);
    // A source with its own definitions keeps its colours and is drawn at full opacity.
    const bool tinted = !source.contains("<defs>");
    if (tinted)
        source.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(source);
    const QSize natural = renderer.isValid() ? renderer.defaultSize() : QSize(16, 16);
    QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : natural;
    // A 16×16 symbol asked for at 40×20 becomes 20×20; the lower bound of one pixel avoids a null
    // image.
    target = natural.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));

    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // HexRgb left the alpha out of the SVG text, so it is applied here.
        if (tinted)
            painter.setOpacity(colour.alphaF());
        renderer.render(&painter, QRectF(QPointF(0, 0), target));
    }
    if (size)
        *size = target;
    return image;
}
