#include "traybellwindow.h"

#include "trayappearance.h"
#include "trayview/bellpainter.h"
#include "x11connection.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>

TrayBellWindow::TrayBellWindow(bool alpha) : m_alpha(alpha)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    if (alpha) {
        // The alpha channel has to be requested before the native window is created, because an
        // X11 window can't change its visual afterwards.
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        setFormat(format);
    }
    // Until the tray says otherwise: the bar height the drawings were made for, in the server's pixels.
    const int side = std::max(1, qRound(BellPainter::barHeight / devicePixelRatio()));
    setMinimumSize(QSize(side, side));
    resize(side, side);
    setTitle(QStringLiteral("Brisvale Reminder"));
}

void TrayBellWindow::setTrayColors(const std::optional<QColor>& foreground, const QColor& around)
{
    // An invalid colour for around means it is not known; behind() and paintEvent then pass over
    // it, and copyBackground may look it up itself.
    m_foreground = foreground;
    m_trayBackground = around;
    update();
}

QColor TrayBellWindow::behind() const
{
    // A pseudo-transparent tray's copied background is what the bell is seen against; a
    // translucent window shows the tray around it.
    if (!m_alpha && !m_background.isNull())
        return TrayAppearance::averageOf(m_background);
    if (m_trayBackground.isValid())
        return m_trayBackground;
    return QGuiApplication::palette().window().color();
}

QColor TrayBellWindow::ink() const
{
    // With nothing known about the tray, paintEvent fills an opaque window with the palette's
    // window colour, so the palette's own text colour is the matching ink.
    if (!m_foreground && !m_trayBackground.isValid() && (m_alpha || m_background.isNull()))
        return QGuiApplication::palette().windowText().color();
    return TrayAppearance::inkOn(behind(), m_foreground);
}

void TrayBellWindow::setLabel(const std::optional<QString>& label)
{
    m_label = label;
    setTitle(label ? QStringLiteral("Brisvale Reminder: ") + *label : QStringLiteral("Brisvale Reminder"));
    update();
}

double TrayBellWindow::scale() const
{
    // Follows the height alone, so widening the window for a countdown doesn't enlarge the
    // drawing.
    return height() / BellPainter::barHeight;
}

int TrayBellWindow::preferredWidth() const
{
    if (!m_label)
        return height();
    // Rounded up so that the pill fits: one of 60.2 asks for 61. Rounding to nearest could leave
    // the window too narrow for it.
    return static_cast<int>(std::ceil(BellPainter::pillWidth(*m_label, scale(), this)));
}

void TrayBellWindow::resizeEvent(QResizeEvent* event)
{
    // The copied pixels match the old size only.
    invalidateBackground();
    QRasterWindow::resizeEvent(event);
}

namespace {

// Further apart than a pseudo-transparent tray's own shades beside and behind the bell.
bool farApart(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())}) > 64;
}

} // namespace

void TrayBellWindow::copyBackground()
{
    // The window's background is the tray's (ParentRelative): let the server paint it, then read it.
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    const auto window = static_cast<xcb_window_t>(winId());
    // ParentRelative shows the parent's background only at the parent's depth; in a socket of
    // another depth (a tray's ARGB socket) the server would hand back our own last drawing.
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
    std::free(tree);
    auto* own = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto* parents = parent ? xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr) : nullptr;
    const bool sameDepth = own && parents && own->depth == parents->depth;
    std::free(own);
    std::free(parents);
    if (!sameDepth) {
        if (!m_trayBackground.isValid())
            m_trayBackground = TrayAppearance::backgroundAround(window).value_or(QColor());
        return;
    }
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    const QSize pixels = size() * devicePixelRatio();
    auto* image = xcb_get_image_reply(c,
                                      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                    static_cast<uint16_t>(pixels.width()),
                                                    static_cast<uint16_t>(pixels.height()), ~0u),
                                      nullptr);
    if (!image)
        return;
    const int length = xcb_get_image_data_length(image);
    if (image->depth == 24 && length >= pixels.width() * pixels.height() * 4) {
        m_background = QImage(xcb_get_image_data(image), pixels.width(), pixels.height(), pixels.width() * 4,
                              QImage::Format_RGB32)
                           .copy();
        m_background.setDevicePixelRatio(devicePixelRatio());
        // A tray whose socket has no background of its own gives plain black: not the tray's look.
        const QRgb first = m_background.pixel(0, 0) & 0xffffff;
        bool uniform = true;
        for (int y = 0; y < m_background.height() && uniform; y += 3) {
            for (int x = 0; x < m_background.width() && uniform; x += 3)
                uniform = (m_background.pixel(x, y) & 0xffffff) == first;
        }
        if (uniform && first == 0) {
            m_background = QImage();
            // Asked now if the tray's colour is not known yet: this paint may come before it is.
            if (!m_trayBackground.isValid())
                m_trayBackground = TrayAppearance::backgroundAround(window).value_or(QColor());
        } else if (const std::optional<QColor> around = TrayAppearance::backgroundAround(window);
                   around && farApart(TrayAppearance::averageOf(m_background), *around)) {
            // Nor is a socket without a background of its own that hands back what the screen
            // showed there before, such as the black square of a translucent bell nothing blended
            // (xfce4-panel just after a compositor stops).
            m_background = QImage();
            m_trayBackground = *around;
        }
    }
    std::free(image);
}

void TrayBellWindow::paintEvent(QPaintEvent*)
{
    if (!m_alpha && m_background.isNull())
        copyBackground();
    QPainter painter(this);
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    if (m_alpha) {
        // Source mode replaces what is there; painting transparent in the normal mode would change
        // nothing and leave the previous drawing showing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (!m_background.isNull()) {
        painter.drawImage(QPointF(0, 0), m_background);
    } else if (m_trayBackground.isValid()) {
        painter.fillRect(area, m_trayBackground);
    } else {
        painter.fillRect(area, QGuiApplication::palette().window());
    }

    const double s = scale();
    if (!m_label) {
        // Square, and as large as the narrower side allows, so the ring is never cut off.
        const double side = BellPainter::canvas * std::min(width(), height()) / BellPainter::barHeight;
        // Centred on both axes: in a window 30 by 24 the 24 sets the size and the middle is at 15,
        // 12.
        const QRectF target(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        BellPainter::paintTrayBell(painter, target, ink());
        return;
    }
    // The half pixel allows for widths being whole numbers: a window 60 wide still takes a pill of
    // 60.4. A narrower one gets the compact countdown.
    if (width() + 0.5 >= BellPainter::pillWidth(*m_label, s, this)) {
        painter.translate(0, (height() - BellPainter::barHeight * s) / 2);
        BellPainter::paintPill(painter, *m_label, s);
    } else {
        BellPainter::paintSquareCountdown(painter, area, *m_label);
    }
}

void TrayBellWindow::mousePressEvent(QMouseEvent* event)
{
    // Sent for every button, so a press always ends the hover, even when no pressed signal
    // follows.
    Q_EMIT hoverEnded();
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed(event->globalPosition(), event->modifiers().testFlag(Qt::AltModifier));
}

void TrayBellWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own, so the held ones are tested here, not button() as
    // in press and release.
    if (event->buttons().testFlag(Qt::LeftButton))
        Q_EMIT dragged(event->globalPosition(), event->modifiers().testFlag(Qt::AltModifier));
}

void TrayBellWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT released(event->globalPosition(), event->modifiers().testFlag(Qt::AltModifier));
}

void TrayBellWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape stops here; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    QRasterWindow::keyPressEvent(event);
}

bool TrayBellWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Enter)
        Q_EMIT hoverStarted();
    else if (event->type() == QEvent::Leave)
        Q_EMIT hoverEnded();
    // The event is always passed on, as the base class is what calls the paint, resize, mouse and
    // key handlers.
    return QRasterWindow::event(event);
}
