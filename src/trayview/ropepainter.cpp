/*
 * Draws the rope and tells the window which pixels that touches. labelBox measures the texts with
 * labelFont and leaves the placing to RopeGeometry; coverage and shape build on it, and paint
 * repeats the same measurement. These must agree: ink that paint puts outside coverage would stay
 * behind when the rope moves, and ink outside shape would be cut off in a masked window. While the
 * rope retracts, all three leave the label out.
 */
#include "trayview/ropepainter.h"

#include "trayview/palettecolors.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace RopePainter {

using namespace RopeGeometry;

QFont labelFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // setPixelSize takes whole pixels, so a fraction in labelFontSize is dropped.
    font.setPixelSize(static_cast<int>(labelFontSize));
    return font;
}

QRectF labelBox(const Rope& rope, const QRectF& bounds)
{
    const QFontMetricsF metrics(labelFont());
    // The qualifier is needed, because this namespace's own labelBox hides the one from
    // RopeGeometry.
    return RopeGeometry::labelBox(rope.end, bounds.size(), metrics.horizontalAdvance(rope.caption),
                                  metrics.horizontalAdvance(rope.deadline));
}

QRegion coverage(const Rope& rope, const QRectF& bounds)
{
    QRegion region;
    for (const QRectF& rect : ropeCover(rope.start, rope.end))
        region += rect.toAlignedRect();
    // The box's outline reaches half a point outside it, and paint may shift the box by up to half
    // a device pixel, so one point of margin holds both.
    if (!rope.retracting)
        region += labelBox(rope, bounds).adjusted(-1, -1, 1, 1).toAlignedRect();
    return region;
}

QRegion shape(const Rope& rope, const QRectF& bounds)
{
    QPainterPath line(rope.start);
    line.lineTo(rope.end);
    QPainterPathStroker stroker;
    // Half a point wider than the shadow line on either side, because the outline is rounded to
    // whole pixels below.
    stroker.setWidth(shadowWidth + 1);
    stroker.setCapStyle(Qt::FlatCap);
    QRegion region(stroker.createStroke(line).toFillPolygon().toPolygon());
    const QPointF knob(knobDiameter / 2 + 1, knobDiameter / 2 + 1);
    region += QRegion(QRectF(rope.start - knob, rope.start + knob).toAlignedRect(), QRegion::Ellipse);
    // The ring's pen is centred on its circle, so the ink ends half a ringWidth outside it; adding
    // the full width leaves the other half to spare.
    const QPointF ring(ringDiameter / 2 + ringWidth, ringDiameter / 2 + ringWidth);
    region += QRegion(QRectF(rope.end - ring, rope.end + ring).toAlignedRect(), QRegion::Ellipse);
    if (!rope.retracting)
        region += labelBox(rope, bounds).toAlignedRect();
    return region;
}

namespace {

// Draws the empty box from the cached picture, rebuilding it when the size or pixel ratio differs.
// The texts are not part of the picture, so a new caption of the same width can reuse it.
void paintLabelBox(QPainter& painter, QRectF box, LabelBoxCache& cache)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (cache.image.isNull() || cache.size != box.size() || cache.ratio != ratio) {
        // One point of padding on each side keeps the outer half of the outline inside the image.
        const QSizeF padded = box.size() + QSizeF(2, 2);
        // The extra pixel keeps a rounded-down size from cutting the edge. A padded size of 102.4
        // by 42 at ratio 1.5 is 153.6 by 63, rounds to 154 by 63 and becomes 155 by 64.
        cache.image = QImage((padded * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the drawing below can use points instead of device
        // pixels.
        cache.image.setDevicePixelRatio(ratio);
        cache.image.fill(Qt::transparent);
        QPainter picture(&cache.image);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.setPen(QPen(PaletteColors::color(WarmPalette::tan, 0.45), 1.0));
        picture.setBrush(PaletteColors::color(WarmPalette::espresso, 0.94));
        picture.drawRoundedRect(QRectF(QPointF(1, 1), box.size()), labelRadius, labelRadius);
        cache.size = box.size();
        cache.ratio = ratio;
    }
    // Moved back by the padding, so the box itself lands on box.topLeft().
    painter.drawImage(box.topLeft() - QPointF(1, 1), cache.image);
}

} // namespace

void paint(QPainter& painter, const Rope& rope, const QRectF& bounds, PullDirection direction,
           const QRegion& dirty, LabelBoxCache* cache)
{
    painter.save();
    // No clip: everything drawn lies inside the coverage, and dirty holds the coverage, so what
    // is drawn lands on erased pixels only. A clip of many rectangles would cost more than the rope.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : dirty)
        painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setPen(
        QPen(PaletteColors::color(WarmPalette::espresso, 0.45), shadowWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(rope.start, rope.end);

    const double t = depthFraction(rope.start, rope.end, bounds, direction);
    // At zero depth there is no coloured band, only the shadow line.
    if (t > 0) {
        // The band start + n, end + n, end - n, start - n is exactly a line 4 points wide with flat
        // ends; stroked as a line it is drawn many times faster than as a long thin polygon.
        QLinearGradient gradient(rope.start, gradientEnd(rope.start, bounds, direction));
        gradient.setColorAt(0.0, PaletteColors::color(WarmPalette::cream));
        gradient.setColorAt(0.5, PaletteColors::color(WarmPalette::tan));
        gradient.setColorAt(1.0, PaletteColors::color(WarmPalette::umber));
        gradient.setSpread(QGradient::PadSpread);
        painter.setPen(QPen(QBrush(gradient), 2 * bandHalfWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(rope.start, rope.end);
    }

    // Without this the band's or shadow's wide pen would also outline the knobs and enlarge them.
    painter.setPen(Qt::NoPen);
    const QPointF knob(knobDiameter / 2, knobDiameter / 2);
    painter.setBrush(PaletteColors::color(WarmPalette::cream));
    painter.drawEllipse(QRectF(rope.start - knob, rope.start + knob));
    painter.setBrush(PaletteColors::gradientAt(t));
    painter.drawEllipse(QRectF(rope.end - knob, rope.end + knob));
    const QPointF ring(ringDiameter / 2, ringDiameter / 2);
    // No fill, so the end knob stays visible inside the ring.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory), ringWidth));
    painter.drawEllipse(QRectF(rope.end - ring, rope.end + ring));

    if (!rope.retracting) {
        const QFont font = labelFont();
        const QFontMetricsF metrics(font);
        QRectF box = RopeGeometry::labelBox(rope.end, bounds.size(), metrics.horizontalAdvance(rope.caption),
                                            metrics.horizontalAdvance(rope.deadline));
        // On whole device pixels, so the kept picture of the box is the box drawn in place.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // At ratio 1.5 an x of 10.5 is 15.75 device pixels, rounds to 16 and becomes about 10.67
        // points.
        box.moveTopLeft(QPointF(std::round(box.x() * ratio) / ratio, std::round(box.y() * ratio) / ratio));
        // Without a caller's cache the picture is made for this call and dropped.
        LabelBoxCache once;
        paintLabelBox(painter, box, cache ? *cache : once);
        painter.setFont(font);
        painter.setPen(PaletteColors::color(WarmPalette::ivory));
        // drawText places the baseline, while the line positions are bottoms, so the descent is
        // taken off.
        const double descent = metrics.descent();
        painter.drawText(QPointF(textLeft(box), captionLineBottom(box) - descent), rope.caption);
        painter.drawText(QPointF(textLeft(box), deadlineLineBottom(box) - descent), rope.deadline);
    }
    painter.restore();
}

} // namespace RopePainter
