#include "xembedstatusitem.h"

#include "compositorwatch.h"
#include "logcategories.h"
#include "tooltipwindow.h"
#include "trayappearance.h"
#include "traybellwindow.h"
#include "x11atoms.h"
#include "x11connection.h"
#include "x11selections.h"
#include "xcbpointer.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

constexpr uint32_t requestDock = 0;
constexpr uint32_t embeddedNotify = 0;
constexpr int tooltipDelayMs = 700;

} // namespace

XEmbedStatusItem::XEmbedStatusItem(QObject* parent) : StatusItem(parent)
{
    m_connection = X11::connection();
    if (!m_connection) {
        qCWarning(lcTray, "the bell needs an X11 session with a system tray; "
                          "it cannot be shown here.");
        return;
    }
    X11::hearManagerAnnouncements();
    X11::atom("_XEMBED"); // asked now, not while an event is being handled
    QCoreApplication::instance()->installNativeEventFilter(this);

    m_tooltipDelay.setSingleShot(true);
    m_tooltipDelay.setInterval(tooltipDelayMs);
    connect(&m_tooltipDelay, &QTimer::timeout, this, &XEmbedStatusItem::showToolTip);
    m_roomCheck.setSingleShot(true);
    m_roomCheck.setInterval(250);
    connect(&m_roomCheck, &QTimer::timeout, this, &XEmbedStatusItem::checkRoom);
    m_compositor = std::make_unique<CompositorWatch>();
    connect(m_compositor.get(), &CompositorWatch::runningChanged, this, &XEmbedStatusItem::compositorChanged);
    dock();
}

XEmbedStatusItem::~XEmbedStatusItem()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

quintptr XEmbedStatusItem::nativeWindow() const
{
    return m_window ? m_window->winId() : 0;
}

bool XEmbedStatusItem::managerVisualHasAlpha(std::uint32_t manager) const
{
    auto* property = xcb_get_property_reply(m_connection,
                                            xcb_get_property(m_connection, 0, manager,
                                                             X11::atom("_NET_SYSTEM_TRAY_VISUAL"),
                                                             XCB_ATOM_VISUALID, 0, 1),
                                            nullptr);
    if (!property)
        return false;
    xcb_visualid_t visual = XCB_NONE;
    if (property->format == 32 && xcb_get_property_value_length(property) >= 4)
        std::memcpy(&visual, xcb_get_property_value(property), sizeof visual);
    std::free(property);
    if (visual == XCB_NONE)
        return false;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == visual)
                    return depths.data->depth == 32;
            }
        }
    }
    return false;
}

void XEmbedStatusItem::dock()
{
    m_manager = X11::trayManager();
    if (m_manager == XCB_NONE) {
        if (!m_saidWaiting) {
            qCWarning(lcTray, "no system tray is running; the bell will appear when one "
                              "starts.");
            m_saidWaiting = true;
        }
        return;
    }
    // To hear when this tray goes away.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_manager, XCB_CW_EVENT_MASK, &mask);

    // A tray may offer its ARGB visual with no compositor running (xfce4-panel does), and an
    // ARGB window nothing blends shows black: translucent only while a compositor runs.
    const bool alpha = m_compositor->running() && managerVisualHasAlpha(m_manager);
    if (!m_window || m_window->hasAlpha() != alpha) {
        m_window = std::make_unique<TrayBellWindow>(alpha);
        m_window->setLabel(m_label);
        connect(m_window.get(), &TrayBellWindow::pressed, this, &StatusItem::pressed);
        connect(m_window.get(), &TrayBellWindow::dragged, this, &StatusItem::dragged);
        connect(m_window.get(), &TrayBellWindow::released, this, &StatusItem::released);
        connect(m_window.get(), &TrayBellWindow::escapePressed, this, &StatusItem::escapePressed);
        connect(m_window.get(), &TrayBellWindow::hoverStarted, &m_tooltipDelay, qOverload<>(&QTimer::start));
        connect(m_window.get(), &TrayBellWindow::hoverEnded, this, [this] {
            m_tooltipDelay.stop();
            if (m_tooltip)
                m_tooltip->hide();
        });
        m_window->create();
    }
    const auto window = static_cast<xcb_window_t>(m_window->winId());
    if (!alpha) {
        // Without alpha the icon shows the tray's own background behind the bell.
        const uint32_t background = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXMAP, &background);
        m_window->invalidateBackground();
    }

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_manager;
    message.type = X11::atom("_NET_SYSTEM_TRAY_OPCODE");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = requestDock;
    message.data.data32[2] = window;
    xcb_send_event(m_connection, 0, m_manager, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XEmbedStatusItem::embedded()
{
    if (!m_window)
        return;
    // Shown only now: a window mapped before the tray embeds it is sized 1 pixel wide for good.
    m_window->show();
    requestWidth();
    adoptTrayColors();
    if (!m_docked) {
        m_docked = true;
        Q_EMIT dockedChanged(true);
    }
}

void XEmbedStatusItem::adoptTrayColors()
{
    if (!m_window)
        return;
    // The tray as it looks around the bell, read once the tray has drawn itself around it.
    QTimer::singleShot(150, this, [this] {
        if (!m_window || !m_docked)
            return;
        const std::optional<QColor> around =
            TrayAppearance::backgroundAround(static_cast<std::uint32_t>(m_window->winId()));
        m_window->setTrayColors(TrayAppearance::trayForeground(m_manager), around.value_or(QColor()));
        m_window->invalidateBackground();
        m_window->update();
    });
}

void XEmbedStatusItem::compositorChanged()
{
    if (!m_window)
        return;
    const bool alpha = m_compositor->running() && m_manager != XCB_NONE && managerVisualHasAlpha(m_manager);
    if (alpha == m_window->hasAlpha())
        return;
    // A window keeps its visual for life: the tray lets go of the old one as it is destroyed, and
    // a new one of the other kind docks, into this tray or the one that replaces it (xfce4-panel
    // starts its tray afresh when compositing changes).
    m_window.reset();
    trayLost();
}

void XEmbedStatusItem::trayLost()
{
    m_manager = XCB_NONE;
    if (m_window)
        m_window->hide();
    if (m_tooltip)
        m_tooltip->hide();
    if (m_docked) {
        m_docked = false;
        Q_EMIT dockedChanged(false);
    }
    m_saidWaiting = false;
    m_traySquare = false;
    dock();
}

bool XEmbedStatusItem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (X11::trayNews(*event, m_manager)) {
    case X11::TrayNews::Announced:
        if (!m_docked)
            QMetaObject::invokeMethod(this, &XEmbedStatusItem::dock, Qt::QueuedConnection);
        break;
    case X11::TrayNews::ManagerGone:
        QMetaObject::invokeMethod(this, &XEmbedStatusItem::trayLost, Qt::QueuedConnection);
        break;
    case X11::TrayNews::None:
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            break;
        if (const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            client->type == X11::atom("_XEMBED") && m_window && client->window == m_window->winId() &&
            client->data.data32[1] == embeddedNotify)
            embedded(); // before Qt maps the window on this message itself, so that Qt knows it is shown
        break;
    }
    return false;
}

std::optional<QRectF> XEmbedStatusItem::screenRect() const
{
    if (!m_docked || !m_window)
        return std::nullopt;
    return XcbPointer::windowRect(static_cast<uint32_t>(m_window->winId()));
}

std::optional<QRectF> XEmbedStatusItem::barRect() const
{
    if (!m_docked || !m_window)
        return std::nullopt;
    return XcbPointer::topLevelRect(static_cast<uint32_t>(m_window->winId()));
}

void XEmbedStatusItem::requestWidth()
{
    // Trays decide the icon's size. A tray that makes room gives the pill its full width; most
    // keep the icon's slot as it is, and then the countdown is drawn inside it.
    if (!m_window || !m_docked)
        return;
    const std::optional<QSize> room = parentSize();
    const bool wantsPill = m_label && !m_traySquare;
    const int wanted = wantsPill || !room ? m_window->preferredWidth() : room->width();
    if (wanted == m_window->width())
        return;
    m_window->resize(wanted, m_window->height());
    if (wantsPill)
        m_roomCheck.start();
}

std::optional<QSize> XEmbedStatusItem::parentSize() const
{
    auto* tree = xcb_query_tree_reply(
        m_connection, xcb_query_tree(m_connection, static_cast<xcb_window_t>(m_window->winId())), nullptr);
    if (!tree)
        return std::nullopt;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    auto* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, parent), nullptr);
    if (!geometry)
        return std::nullopt;
    const QSizeF native(geometry->width, geometry->height);
    std::free(geometry);
    return (native / m_window->devicePixelRatio()).toSize();
}

void XEmbedStatusItem::checkRoom()
{
    // A tray that left its socket as it was clips the wider window: go back to its square for good.
    const std::optional<QSize> room = parentSize();
    if (!m_window || !room || room->width() >= m_window->width())
        return;
    m_traySquare = true;
    m_window->resize(room->width(), m_window->height());
}

void XEmbedStatusItem::showCountdown(const std::optional<QString>& label)
{
    m_label = label;
    if (!m_window)
        return;
    m_window->setLabel(label);
    requestWidth();
}

void XEmbedStatusItem::setToolTip(const QString& text)
{
    m_tooltipText = text;
    if (m_tooltip)
        m_tooltip->setText(text);
}

void XEmbedStatusItem::showToolTip()
{
    const std::optional<QRectF> bell = screenRect();
    if (!bell || m_tooltipText.isEmpty())
        return;
    if (!m_tooltip) {
        m_tooltip = std::make_unique<TooltipWindow>();
        m_tooltip->setText(m_tooltipText);
    }
    QScreen* screen = QGuiApplication::screenAt(bell->center().toPoint());
    const bool above = screen && bell->center().y() > screen->geometry().center().y();
    m_tooltip->showBeside(*bell, above);
}

void XEmbedStatusItem::setTrackingPress(bool tracking)
{
    if (!m_window)
        return;
    if (tracking)
        m_tooltipDelay.stop();
    m_window->setKeyboardGrabEnabled(tracking);
}
