/*
 * Draws the bell from fixed curves on an 18-unit canvas, which onCanvas maps to the wanted
 * rectangle. The tray bell and the pill's bell share strokeBellParts and differ in ink, ring and
 * body fill. paintPill lays box, bell and text side by side, and pillWidth repeats its measuring
 * so a caller can reserve the room first. paintSquareCountdown has no bell and instead searches
 * for the largest text that fits, on one line or two.
 */
#include "menubar/bellpainter.h"

#include "menubar/palettecolors.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace BellPainter {

namespace {

// The drawings were made with y upward on an 18-point canvas; flip them once here.
QPointF at(double x, double y)
{
    // For example, the top of the dome, at(9, 12.65), lands at y = 5.35.
    return {x, canvas - y};
}

// Runs from the left end of the rim up over the dome and down to the right end; closing the path
// draws the rim. The halves mirror each other about x = 9, so a point moved on one side needs its
// partner at 18 - x moved too.
QPainterPath bellBody()
{
    QPainterPath path(at(4.95, 5.55));
    path.cubicTo(at(6.05, 6.55), at(6.25, 7.45), at(6.25, 8.2));
    path.lineTo(at(6.25, 10.05));
    path.cubicTo(at(6.25, 11.6), at(7.4, 12.65), at(9, 12.65));
    path.cubicTo(at(10.6, 12.65), at(11.75, 11.6), at(11.75, 10.05));
    path.lineTo(at(11.75, 8.2));
    path.cubicTo(at(11.75, 7.45), at(11.95, 6.55), at(13.05, 5.55));
    path.closeSubpath();
    return path;
}

// Left open and lying below the rim, so it is stroked as an arc and not filled.
QPainterPath clapper()
{
    QPainterPath path(at(7.82, 4.58));
    path.cubicTo(at(8.17, 3.38), at(9.83, 3.38), at(10.18, 4.58));
    return path;
}

QRectF crown()
{
    // QRectF wants the top-left corner, so the height is subtracted as well: 18 - 13.05 - 1.3 =
    // 3.65. The circle is centred on x = 9, like the body.
    return {8.35, canvas - 13.05 - 1.3, 1.3, 1.3};
}

// Leaves the painter's transform and hints changed, so callers wrap it in save and restore. The
// move comes before the scaling because target is in the caller's units.
void onCanvas(QPainter& painter, const QRectF& target)
{
    painter.translate(target.topLeft());
    painter.scale(target.width() / canvas, target.height() / canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QColor withAlpha(QColor color, double alpha)
{
    // Multiplies the ink's own alpha instead of replacing it, so a half-transparent ink at 0.15
    // ends at 0.075.
    color.setAlphaF(static_cast<float>(static_cast<double>(color.alphaF()) * alpha));
    return color;
}

// Pen widths are in canvas units and grow with the target. The painter is left with no pen and an
// ink brush, which the callers' restore undoes.
void strokeBellParts(QPainter& painter, const QColor& ink, bool fillBody)
{
    QPen bodyPen(ink, 1.32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPainterPath body = bellBody();
    if (fillBody)
        painter.fillPath(body, withAlpha(ink, 0.15));
    painter.strokePath(body, bodyPen);
    painter.strokePath(clapper(), QPen(ink, 1.23, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(crown());
}

} // namespace

void paintTrayBell(QPainter& painter, const QRectF& target, const QColor& ink)
{
    painter.save();
    onCanvas(painter, target);
    const QRectF ring(1.25, 1.25, 15.5, 15.5);
    painter.setBrush(withAlpha(ink, 0.07));
    painter.setPen(QPen(withAlpha(ink, 0.43), 0.85));
    painter.drawEllipse(ring);
    strokeBellParts(painter, ink, true);
    painter.restore();
}

void paintPillBell(QPainter& painter, const QRectF& target)
{
    painter.save();
    onCanvas(painter, target);
    strokeBellParts(painter, Qt::white, false);
    painter.restore();
}

QFont pixelFont(QFont font, double pixels, const QPaintDevice* device)
{
    const double dpi = device ? device->logicalDpiY() : 96.0;
    // A point is 1/72 inch, so 12.5 pixels at 96 dpi become 9.375 points. Without a device, or
    // with a dpi of zero, 96 is assumed.
    font.setPointSizeF(pixels * 72.0 / (dpi > 0 ? dpi : 96.0));
    return font;
}

QFont pillFont(double scale, const QPaintDevice* device)
{
    // Digits of the common sans faces are tabular already, so the pill does not jitter as it counts.
    QFont font =
        pixelFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pillFontSize * scale, device);
    font.setWeight(QFont::DemiBold);
    return font;
}

double pillWidth(const QString& label, double scale, const QPaintDevice* device)
{
    const QFontMetricsF metrics(pillFont(scale, device), device);
    // Rounds up in unscaled units and scales afterwards, exactly as paintPill does; change both
    // together or the pill will not fill its reserved width. At scale 2, an advance of 61 gives 31
    // units, so (31 + 40) * 2 = 142.
    return std::ceil(metrics.horizontalAdvance(label) / scale) * scale + 40 * scale;
}

void paintPill(QPainter& painter, const QString& label, double scale)
{
    const QFont font = pillFont(scale, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    const double textWidth = std::ceil(metrics.horizontalAdvance(label) / scale);
    const double width = textWidth + 40;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory, 0.8), 0.9));
    painter.setBrush(PaletteColors::color(WarmPalette::tan));
    // The half-unit inset keeps the 0.9-wide outline, which reaches 0.45 outside the rectangle,
    // within the pill's bounds.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, barHeight - 1), 10.5, 10.5);
    painter.restore();

    // The painter's scaling has been undone by now, so positions are multiplied by hand. The font
    // already includes scale, and drawing the text under the scaled painter would enlarge it
    // twice.
    paintPillBell(painter, QRectF(6 * scale, 2 * scale, canvas * scale, canvas * scale));

    painter.save();
    painter.setFont(font);
    painter.setPen(PaletteColors::color(WarmPalette::espresso));
    const double lineHeight = metrics.height();
    const double top = (barHeight * scale - lineHeight) / 2;
    // drawText takes the baseline at this point, not the top of the line, hence the added ascent.
    painter.drawText(QPointF(30 * scale, top + metrics.ascent()), label);
    painter.restore();
}

QStringList squareLines(const QString& label)
{
    // The second run of digits starts the second line.
    int runs = 0;
    bool inDigits = false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const bool digit = label.at(i).isDigit();
        // In "1h 30m" the 3 at index 3 opens the second run, giving "1h" and "30m". A label with
        // fewer than two numbers stays whole.
        if (digit && !inDigits && ++runs == 2) {
            const QString first = label.left(i).trimmed();
            const QString second = label.mid(i).trimmed();
            if (!first.isEmpty())
                return {first, second};
        }
        inDigits = digit;
    }
    return {label};
}

void paintSquareCountdown(QPainter& painter, const QRectF& square, const QString& label)
{
    const double side = std::min(square.width(), square.height());
    const QRectF box(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    const double pad = std::max(1.0, side * 0.07);
    const QRectF room = box.adjusted(pad, pad, -pad, -pad);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory, 0.8), std::max(0.9, side / 24)));
    painter.setBrush(PaletteColors::color(WarmPalette::tan));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side * 0.3, side * 0.3);

    // Measure at a reference size and scale: text width and height grow in proportion.
    constexpr double reference = 100.0;
    QFont font = pillFont(1.0, painter.device());
    // Gives the largest pixel size at which these lines fit the room. Text 200 wide at the
    // reference size allows 10 pixels in a room 20 wide; the height sets a second limit and the
    // smaller one wins. An empty label has no width, so the reference size replaces that division
    // by zero.
    auto largestFitting = [&](const QStringList& lines) {
        const QFontMetricsF metrics(pixelFont(font, reference, painter.device()), painter.device());
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const double byWidth = widest > 0 ? reference * room.width() / widest : reference;
        const double byHeight =
            reference * room.height() / (metrics.height() * static_cast<double>(lines.size()));
        return std::min(byWidth, byHeight);
    };
    QStringList lines{label};
    double pixels = largestFitting(lines);
    const QStringList split = squareLines(label);
    if (split.size() > 1) {
        const double splitPixels = largestFitting(split);
        // Two lines must be strictly larger to win; on a tie the label stays on one line.
        if (splitPixels > pixels) {
            lines = split;
            pixels = splitPixels;
        }
    }
    // Caps the text at the pill's own ratio of font size to height, so a short label does not
    // swell to fill the box: a side of 44 allows at most 25 pixels.
    pixels = std::min(pixels, pillFontSize * side / barHeight);
    font = pixelFont(font, pixels, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(PaletteColors::color(WarmPalette::espresso));
    const double lineHeight = metrics.height();
    double top = room.center().y() - lineHeight * static_cast<double>(lines.size()) / 2;
    for (const QString& line : std::as_const(lines)) {
        const double width = metrics.horizontalAdvance(line);
        painter.drawText(QPointF(room.center().x() - width / 2, top + metrics.ascent()), line);
        top += lineHeight;
    }
    painter.restore();
}

} // namespace BellPainter
