#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPaintDevice;
class QPainter;

// The bell and the countdown pill, drawn as vectors at any size. Sizes are in points of the
// 22-point-high bar the drawings were made for; scale multiplies them.
namespace BellPainter {

inline constexpr double barHeight = 22.0;
inline constexpr double canvas = 18.0;
inline constexpr double pillFontSize = 12.5;

// The tray's bell: ring, filled body, clapper and crown, all in one ink (the drawing is a template
// whose colour the desktop's text colour gives).
void paintTrayBell(QPainter& painter, const QRectF& target, const QColor& ink);
// The white bell inside the pill.
void paintPillBell(QPainter& painter, const QRectF& target);

// A font of a size in device-independent pixels for the device it is drawn on.
QFont pixelFont(QFont font, double pixels, const QPaintDevice* device);
QFont pillFont(double scale, const QPaintDevice* device);
// The pill's width for label: text width rounded up, 30 points before it and 10 after.
double pillWidth(const QString& label, double scale, const QPaintDevice* device);
// The pill with its top-left corner at the painter's origin, 22 * scale high.
void paintPill(QPainter& painter, const QString& label, double scale);

// Where the countdown goes in a square slot: the text as large as the slot allows, on one line
// or two, and the pill-coloured disc fitted around it, all inside the slot.
struct SquareCountdownLayout
{
    QStringList lines;
    double pixelSize = 0;     // of the countdown's font
    QRectF disc;              // rounded rectangle behind the text
    double radius = 0;        // of the disc's corners
    QList<QPointF> baselines; // where each line starts, on its baseline
    QRectF ink;               // what the text's glyphs cover
};
SquareCountdownLayout squareCountdownLayout(const QString& label, const QRectF& slot,
                                            const QPaintDevice* device);

// When the tray gives only a square: the countdown as large as it fits, on the pill's colours.
void paintSquareCountdown(QPainter& painter, const QRectF& square, const QString& label);
// The ways to break label into lines, best first: one line; before its second number ("1h 30m"
// gives "1h" and "30m"); between a number and a unit of more than one letter ("6分钟" gives "6"
// and "分钟").
QList<QStringList> squareLineChoices(const QString& label);

// The bell as an icon image of pixels × pixels that keeps its colours on any tray: the bell on
// the pill's disc, or the countdown when label is set.
QImage trayIcon(int pixels, const std::optional<QString>& label);

} // namespace BellPainter
