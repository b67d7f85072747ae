/*
 * Asks the X server with blocking round trips and gives an empty optional when there is no
 * connection or a reply fails. Positions and rectangles arrive in native root-window pixels and
 * pass through toLogical() before they are returned. Nothing is cached, so two calls in a row may
 * see different states.
 */
#include "xcbpointer.h"

#include "x11connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace XcbPointer {

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

Reply<xcb_query_pointer_reply_t> queryPointer()
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return reply<xcb_query_pointer_reply_t>(nullptr);
    return reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, X11::rootWindow(c)), nullptr));
}

} // namespace

std::optional<PointerSample> sample()
{
    const auto pointer = queryPointer();
    if (!pointer)
        return std::nullopt;
    PointerSample result;
    result.position = toLogical(QPointF(pointer->root_x, pointer->root_y));
    result.leftDown = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
    result.alternate = (pointer->mask & XCB_KEY_BUT_MASK_MOD_1) != 0;
    return result;
}

std::optional<QPointF> knownPosition()
{
    const auto pointer = queryPointer();
    // Without WAYLAND_DISPLAY, no child just means the bare root window, and the position still
    // counts.
    if (!pointer || (pointer->child == XCB_NONE && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")))
        return std::nullopt;
    return toLogical(QPointF(pointer->root_x, pointer->root_y));
}

QPointF toLogical(QPointF native)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QPointF origin = screen->geometry().topLeft();
        const double ratio = screen->devicePixelRatio();
        // Qt's size is already divided by the ratio, the origin is not: a 1280-wide screen at x
        // 1920 with ratio 2 spans native 1920 to 4480, and native 2120 becomes 1920 + 200 / 2 =
        // 2020.
        const QRectF nativeRect(origin, QSizeF(screen->geometry().size()) * ratio);
        if (nativeRect.contains(native))
            return origin + (native - origin) / ratio;
    }
    // A point on no screen is scaled whole, by the application's ratio.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const double ratio = gui ? gui->devicePixelRatio() : 1.0;
    return native / ratio;
}

QRectF toLogical(const QRectF& native)
{
    return {toLogical(native.topLeft()), toLogical(native.bottomRight())};
}

std::optional<QRectF> windowRect(std::uint32_t window)
{
    xcb_connection_t* c = X11::connection();
    if (!c || window == XCB_NONE)
        return std::nullopt;
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return std::nullopt;
    // The geometry's own x and y are relative to the parent, so the window's origin is translated
    // to the root instead.
    auto translated = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr));
    if (!translated)
        return std::nullopt;
    return toLogical(QRectF(translated->dst_x, translated->dst_y, geometry->width, geometry->height));
}

std::optional<QRectF> topLevelRect(std::uint32_t window)
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return std::nullopt;
    xcb_window_t current = window;
    // Climbs until the parent is the root; the bound ends the blocking queries, and deeper nesting
    // gives no rectangle.
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return windowRect(current);
        current = tree->parent;
    }
    return std::nullopt;
}

} // namespace XcbPointer
