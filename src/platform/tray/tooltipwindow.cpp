/*
 * Draws a one-line tip in a frameless window that takes neither clicks nor focus. setText measures
 * the text and sizes the window, and showBeside uses that size to place it, so the text has to be
 * set before the tip is shown.
 */
#include "tooltipwindow.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <algorithm>

namespace {
constexpr int padding = 5;
constexpr int gap = 4;
// Kept from the screen's edges, as the panel is.
constexpr int screenMargin = 4;
} // namespace

TooltipWindow::TooltipWindow()
{
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus);
}

void TooltipWindow::setText(const QString& text)
{
    m_text = text;
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The same system font is measured here and set again in paintEvent; if the two differed, the
    // text would no longer fit its padding.
    resize(metrics.horizontalAdvance(m_text) + 2 * padding, metrics.height() + 2 * padding);
    update();
}

void TooltipWindow::showBeside(const QRectF& anchor, bool showAbove)
{
    QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    const QRect bounds = screen ? screen->geometry() : QRect(QPoint(0, 0), QSize(1 << 15, 1 << 15));
    int x = static_cast<int>(anchor.center().x()) - width() / 2;
    // On a screen 1920 wide starting at 0, a tip 100 wide may start anywhere from 4 to 1816. The
    // inner max covers a tip wider than the screen: std::clamp needs its upper limit not to fall
    // below the lower one.
    x = std::clamp(x, bounds.left() + screenMargin,
                   std::max(bounds.left() + screenMargin, bounds.right() + 1 - screenMargin - width()));
    const int y =
        showAbove ? static_cast<int>(anchor.top()) - gap - height() : static_cast<int>(anchor.bottom()) + gap;
    setPosition(x, y);
    show();
    raise();
}

void TooltipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QGuiApplication::palette();
    painter.fillRect(QRect(QPoint(0, 0), size()), palette.toolTipBase());
    painter.setPen(palette.toolTipText().color());
    // A one-pixel pen draws the right and bottom edges one pixel past the rectangle's size, so it
    // is shrunk by one to keep the border inside the window.
    painter.drawRect(QRect(QPoint(0, 0), size() - QSize(1, 1)));
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, m_text);
}
