/*
 * Paints the bell, the countdown pill and square tray icons, and measures the text they hold. Bell
 * shapes are built on one fixed canvas, which onCanvas maps to the target rectangle. pillWidth and
 * paintPill share a font and a rounding rule, so the measured width fits the painted pill. For a
 * square, squareLineChoices offers line breaks, squareCountdownLayout picks and places one, and
 * paintSquareCountdown draws it; trayIcon takes that path when it has a label. No state is kept
 * between calls.
 */
#include "trayview/bellpainter.h"

#include "trayview/palettecolors.h"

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
    return {x, canvas - y};
}

// Runs from the left rim over the dome to the right rim, mirrored about x = 9; closing the path
// draws the straight lower edge.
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

// Left open, so it is only stroked, never filled.
QPainterPath clapper()
{
    QPainterPath path(at(7.82, 4.58));
    path.cubicTo(at(8.17, 3.38), at(9.83, 3.38), at(10.18, 4.58));
    return path;
}

QRectF crown()
{
    // QRectF wants the top edge, so the height is taken off as well after flipping the lower edge
    // at 13.05. The circle's centre is x = 8.35 + 0.65 = 9, in line with the body.
    return {8.35, canvas - 13.05 - 1.3, 1.3, 1.3};
}

// Leaves the painter's transform and hints changed, so callers wrap it in save and restore.
// Translating before scaling keeps the target's offset in the caller's units.
void onCanvas(QPainter& painter, const QRectF& target)
{
    painter.translate(target.topLeft());
    painter.scale(target.width() / canvas, target.height() / canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QColor withAlpha(QColor color, double alpha)
{
    // Multiplies the colour's own alpha rather than replacing it: ink at 0.5 with a factor of 0.15
    // ends at 0.075.
    color.setAlphaF(static_cast<float>(static_cast<double>(color.alphaF()) * alpha));
    return color;
}

void strokeBellParts(QPainter& painter, const QColor& ink, bool fillBody)
{
    QPen bodyPen(ink, 1.32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPainterPath body = bellBody();
    // Filled before the outline is stroked, so the tint does not cover the inner half of the line.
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

// Converts pixels to points by the device's logical resolution, which keeps fractional sizes: 13
// pixels at 96 dpi become 9.75 points. Without a device, or with a resolution of 0 or less, 96 dpi
// is assumed.
QFont pixelFont(QFont font, double pixels, const QPaintDevice* device)
{
    const double dpi = device ? device->logicalDpiY() : 96.0;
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
    // Rounds up in unscaled units and then scales, as paintPill does. An advance of 90.4 at scale
    // 2 is 45.2, rounded to 46, so the width is 92 + 80 = 172. The 40 holds the 30 units before
    // the text, where the bell sits, and 10 after it.
    return std::ceil(metrics.horizontalAdvance(label) / scale) * scale + 40 * scale;
}

void paintPill(QPainter& painter, const QString& label, double scale)
{
    const QFont font = pillFont(scale, painter.device());
    const QFontMetricsF metrics(font, painter.device());
    // Must stay the same sum as in pillWidth, or the pill no longer fits the width its caller was
    // told.
    const double textWidth = std::ceil(metrics.horizontalAdvance(label) / scale);
    const double width = textWidth + 40;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory, 0.8), 0.9));
    painter.setBrush(PaletteColors::color(WarmPalette::tan));
    // The half-unit inset leaves room for the outer half of the 0.9 pen, 0.45, inside the pill's
    // bounds.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, barHeight - 1), 10.5, 10.5);
    painter.restore();

    paintPillBell(painter, QRectF(6 * scale, 2 * scale, canvas * scale, canvas * scale));

    // The text is painted without the scaled transform, because the font already includes scale
    // and would otherwise grow twice.
    painter.save();
    painter.setFont(font);
    painter.setPen(PaletteColors::color(WarmPalette::espresso));
    const double lineHeight = metrics.height();
    const double top = (barHeight * scale - lineHeight) / 2;
    // drawText places the baseline, so the ascent is added to the top of the centred line.
    painter.drawText(QPointF(30 * scale, top + metrics.ascent()), label);
    painter.restore();
}

// The whole label on one line comes first; at most one split into two lines follows.
QList<QStringList> squareLineChoices(const QString& label)
{
    QList<QStringList> choices{{label}};
    // The second run of digits starts the second line.
    int runs = 0;
    bool inDigits = false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const bool digit = label.at(i).isDigit();
        // The order of the tests matters: runs grows only at the first digit of a run. In "1 h 5
        // min" the second run starts at index 4, giving "1 h" and "5 min".
        if (digit && !inDigits && ++runs == 2) {
            const QString first = label.left(i).trimmed();
            const QString second = label.mid(i).trimmed();
            if (!first.isEmpty())
                choices.append({first, second});
            break;
        }
        inDigits = digit;
    }
    // One number with a long unit: the unit under the number (Chinese, Urdu, Hindi words).
    if (runs == 1) {
        // Text before the digits stays with the number. "5 min" splits into "5" and "min", while a
        // unit of a single character such as in "5m" gets no line of its own.
        qsizetype end = 0;
        while (end < label.size() && !label.at(end).isDigit())
            ++end;
        while (end < label.size() && label.at(end).isDigit())
            ++end;
        const QString number = label.left(end).trimmed();
        const QString unit = label.mid(end).trimmed();
        if (!number.isEmpty() && unit.size() > 1)
            choices.append({number, unit});
    }
    return choices;
}

namespace {

QFont countdownFont(double pixels, const QPaintDevice* device)
{
    // Takes the family and weight from the pill's font; the size set there is replaced.
    QFont font = pixelFont(pillFont(1.0, device), pixels, device);
    // Unhinted, so measures at one size scale to any other.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

constexpr double cornerInset = 0.2929; // 1 - 1/sqrt(2): how far a rounded corner reaches in

} // namespace

SquareCountdownLayout squareCountdownLayout(const QString& label, const QRectF& slot,
                                            const QPaintDevice* device)
{
    SquareCountdownLayout layout;
    const double side = std::min(slot.width(), slot.height());
    // A layout without lines tells paintSquareCountdown that there is nothing to draw.
    if (!(side > 0) || label.isEmpty())
        return layout;
    const QPointF centre = slot.center();
    const double margin = std::max(0.5, side * 0.025);
    const double pad = std::max(1.0, side * 0.06);
    // What the ink may fill on either axis. For a side of 24, margin is 0.6 and pad 1.44, leaving
    // 24 - 1.2 - 2.88 = 19.92.
    const double room = side - 2 * margin - 2 * pad;

    // Each choice is measured once at this size, and the results are scaled in proportion instead
    // of trying out sizes.
    constexpr double reference = 100.0;
    const QFont referenceFont = countdownFont(reference, device);
    const QFontMetricsF metrics(referenceFont, device);
    const double gap = 0.1 * reference;
    struct Measured
    {
        QStringList lines;
        QList<QRectF> inks;
        double width = 0;
        double height = 0;
        double pixels = 0;
    };
    std::optional<Measured> best;
    for (const QStringList& lines : squareLineChoices(label)) {
        Measured m;
        m.lines = lines;
        for (const QString& line : lines) {
            // The tight ink box, not the line height, so the glyphs themselves fill and centre in
            // the slot.
            const QRectF ink = metrics.tightBoundingRect(line);
            m.inks.append(ink);
            m.width = std::max(m.width, ink.width());
            m.height += ink.height();
        }
        m.height += gap * static_cast<double>(lines.size() - 1);
        // Text that leaves no ink, such as blanks, cannot be scaled to fit and would divide by
        // zero below.
        if (!(m.width > 0) || !(m.height > 0))
            continue;
        m.pixels = reference * std::min(room / m.width, room / m.height);
        // More lines only when they make the text clearly larger.
        if (!best || m.pixels > best->pixels * 1.15)
            best = m;
    }
    if (!best)
        return layout;

    const double k = best->pixels / reference;
    layout.lines = best->lines;
    layout.pixelSize = best->pixels;
    const QSizeF text(best->width * k, best->height * k);
    double top = centre.y() - text.height() / 2;
    for (qsizetype i = 0; i < best->lines.size(); ++i) {
        const QRectF ink = best->inks.at(i);
        // Ink coordinates are relative to the baseline origin, with top negative above it.
        // Subtracting them centres the visible glyphs and puts the baseline below top: with ink
        // top -70, k 0.125 and top 5 it lies at 13.75.
        const QPointF origin(centre.x() - (ink.left() + ink.width() / 2) * k, top - ink.top() * k);
        layout.baselines.append(origin);
        const QRectF placed(origin.x() + ink.left() * k, top, ink.width() * k, ink.height() * k);
        layout.ink = layout.ink.isNull() ? placed : layout.ink.united(placed);
        top += (ink.height() + gap) * k;
    }
    // The disc hugs the text, round where it has room, and never cuts into the glyphs.
    layout.disc = QRectF(centre.x() - text.width() / 2 - pad, centre.y() - text.height() / 2 - pad,
                         text.width() + 2 * pad, text.height() + 2 * pad);
    // A corner of radius r reaches 0.2929 * r inward on both axes, so this limit keeps it within
    // the padding: a pad of 1.2 allows about 4.1. The half sizes cap it for small discs.
    layout.radius = std::min({layout.disc.height() / 2, layout.disc.width() / 2, pad / cornerInset});
    return layout;
}

void paintSquareCountdown(QPainter& painter, const QRectF& square, const QString& label)
{
    // Measured for the painter's own device, the one the drawing font below is made for, so sizes
    // and baselines agree.
    const SquareCountdownLayout layout = squareCountdownLayout(label, square, painter.device());
    if (layout.lines.isEmpty())
        return;
    const double side = std::min(square.width(), square.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The outline grows with the square but stays visible and thin: 0.6 up to a side of 16.8, 1 at
    // 28 and 1.5 from 42.
    const double pen = std::clamp(side / 28, 0.6, 1.5);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory, 0.8), pen));
    painter.setBrush(PaletteColors::color(WarmPalette::tan));
    painter.drawRoundedRect(layout.disc, layout.radius, layout.radius);
    painter.setFont(countdownFont(layout.pixelSize, painter.device()));
    painter.setPen(PaletteColors::color(WarmPalette::espresso));
    for (qsizetype i = 0; i < layout.lines.size(); ++i)
        painter.drawText(layout.baselines.at(i), layout.lines.at(i));
    painter.restore();
}

QImage trayIcon(int pixels, const std::optional<QString>& label)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF area(0, 0, pixels, pixels);
    if (label) {
        paintSquareCountdown(painter, area, *label);
        return image;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = std::max(0.5, pixels * 0.04);
    painter.setPen(QPen(PaletteColors::color(WarmPalette::ivory, 0.8), std::clamp(pixels / 28.0, 0.6, 1.5)));
    painter.setBrush(PaletteColors::color(WarmPalette::tan));
    painter.drawEllipse(area.adjusted(margin, margin, -margin, -margin));
    // The bell's canvas takes 86 percent of the icon, centred: at 50 pixels it is 43 wide and
    // starts at 3.5.
    const double bell = pixels * 0.86;
    const QRectF target((pixels - bell) / 2, (pixels - bell) / 2, bell, bell);
    painter.save();
    onCanvas(painter, target);
    strokeBellParts(painter, PaletteColors::color(WarmPalette::espresso), false);
    painter.restore();
    return image;
}

} // namespace BellPainter
