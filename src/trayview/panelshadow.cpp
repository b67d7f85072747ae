/*
 * Draws a blurred shadow around a rounded sheet by stretching one small tile, so moving or
 * resizing the sheet needs no new blur. makeTile builds the tile from the corner radius alone,
 * with boxPass doing the smoothing; the tile holds only alpha. paint tints it with the current
 * colour, spreads its nine parts over the sheet's place plus the reach, then cuts the sheet's own
 * shape out. Both must use the same rounded-up reachSides, or the tile's edge would no longer line
 * up with the sheet's.
 */
#include "panelshadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running box average of the given radius along rows (or columns), in place.
void boxPass(std::vector<float>& values, int width, int height, int radius, bool alongRows)
{
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    // Results overwrite the values in place, but the sliding window still has to subtract the old
    // ones, so each line is copied first.
    std::vector<float> line(static_cast<std::size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            const int index = alongRows ? l * width + i : i * width + l;
            return values[static_cast<std::size_t>(index)];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = at(i);
        // Samples outside the line count as zero, so the shadow fades towards the tile's edge.
        auto sample = [&](int i) { return i < 0 || i >= length ? 0.0f : line[static_cast<std::size_t>(i)]; };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += sample(i);
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            sum += sample(i + radius + 1) - sample(i - radius);
        }
    }
}

} // namespace

PanelShadow::PanelShadow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // setSheet rebuilds the tile only when the radius changes, so a sheet with the initial radius
    // of 0 relies on this one.
    makeTile();
}

void PanelShadow::setSheet(const QRectF& sheet, double radius)
{
    if (sheet == m_sheet && radius == m_radius)
        return;
    const bool newRadius = radius != m_radius;
    m_sheet = sheet;
    m_radius = radius;
    if (newRadius)
        makeTile();
    update();
}

void PanelShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void PanelShadow::makeTile()
{
    // Three box passes make a close Gaussian; a shadow's radius is about twice its deviation.
    const double sigma = blur / 2;
    // With blur 24 the deviation is 12 and box comes to 12: three passes of 25 samples have a
    // variance of 156, a deviation of about 12.5.
    const int box = std::max(1, static_cast<int>(std::lround(std::sqrt(sigma * sigma + 1.0 / 3.0))));
    const int reach = static_cast<int>(std::ceil(reachSides));
    const int radius = static_cast<int>(std::ceil(m_radius));
    // Far enough in that the middle row and column are flat.
    m_corner = reach + radius + 3 * box;
    // The odd size leaves exactly one middle pixel at index m_corner. A radius of 12 gives a
    // corner of 30 + 12 + 36 = 78 and a tile of 157.
    const int size = 2 * m_corner + 1;
    QImage shape(size, size, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // The painter must end with this block, before the pixels are read.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(reach, reach, size - 2 * reach, size - 2 * reach), m_radius, m_radius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        const uchar* row = shape.constScanLine(y);
        for (int x = 0; x < size; ++x)
            alpha[static_cast<std::size_t>(y * size + x)] = row[x] / 255.0f;
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, size, size, box, true);
        boxPass(alpha, size, size, box, false);
    }
    m_tile = QImage(size, size, QImage::Format_Alpha8);
    // Copied row by row because QImage pads its rows to four bytes. The clamp absorbs small
    // rounding errors of the running sum, and adding 0.5 rounds to the nearest step.
    for (int y = 0; y < size; ++y) {
        uchar* row = m_tile.scanLine(y);
        for (int x = 0; x < size; ++x)
            row[x] = static_cast<uchar>(
                std::clamp(alpha[static_cast<std::size_t>(y * size + x)], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

void PanelShadow::paint(QPainter* painter)
{
    if (m_sheet.isEmpty() || m_tile.isNull())
        return;
    const double reach = std::ceil(reachSides);
    // Lowered by 14 and grown by 30, the shadow shows 16 points above the sheet and 44 below.
    const QRectF target = m_sheet.translated(0, drop).adjusted(-reach, -reach, reach, reach);
    const double c = m_corner;
    const double t = m_tile.width();
    // The tile's corners stay as they are, its one-pixel middle row and column stretch.
    const double xs[] = {target.left(), target.left() + c, target.right() - c, target.right()};
    const double ys[] = {target.top(), target.top() + c, target.bottom() - c, target.bottom()};
    const double sx[] = {0, c, c + 1, t};
    const double sy[] = {0, c, c + 1, t};
    QImage tinted(m_tile.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.fillRect(tinted.rect(), m_color);
        // DestinationIn keeps the filled colour but multiplies its alpha by the tile's, so the
        // colour's own opacity is the shadow's darkest value.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, m_tile);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(sx[column], sy[row]), QPointF(sx[column + 1], sy[row + 1]));
            // A small sheet leaves no room between the corners, and the middle's size is then zero
            // or negative.
            if (to.width() > 0 && to.height() > 0)
                painter->drawImage(to, tinted, from);
        }
    }
    // The sheet itself stays clear: what lies below a translucent sheet is the desktop.
    QPainterPath sheet;
    sheet.addRoundedRect(m_sheet, m_radius, m_radius);
    // Has to come after the slices, since it erases what they drew under the sheet.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(sheet, Qt::transparent);
}
