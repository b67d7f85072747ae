#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>

// The soft shadow under the panel's rounded sheet, for a window a compositor blends with the
// desktop: black at the sheet's shadow opacity, blurred over 24 points and 14 points lower, never
// drawn under the sheet itself, which may be translucent.
class PanelShadow : public QQuickPaintedItem
{
    Q_OBJECT
public:
    static constexpr double blur = 24.0;
    static constexpr double drop = 14.0;
    // How far the shadow reaches past the sheet on each side.
    static constexpr double reachSides = 30.0;
    static constexpr double reachTop = reachSides - drop;
    static constexpr double reachBottom = reachSides + drop;

    explicit PanelShadow(QQuickItem* parent = nullptr);

    // The sheet in this item's coordinates.
    void setSheet(const QRectF& sheet, double radius);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    void paint(QPainter* painter) override;

private:
    void makeTile();

    QRectF m_sheet;
    double m_radius = 0;
    QColor m_color = QColor(0, 0, 0, 36);
    QImage m_tile; // the nine-slice source: a blurred rounded square, solid middle one pixel wide
    int m_corner = 0;
};
