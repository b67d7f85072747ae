#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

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

// When the tray gives only a square: the pill's colours fill it and the countdown fills it as
// large as it fits, on two lines when the text has two numbers and that is larger.
void paintSquareCountdown(QPainter& painter, const QRectF& square, const QString& label);
// The label cut before its second number ("1h 30m" gives "1h" and "30m"); one line otherwise.
QStringList squareLines(const QString& label);

} // namespace BellPainter
