#include "xcbpointer.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace XcbPointer {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < defaultScreenNumber() && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.data ? it.data->root : XCB_NONE;
}

} // namespace

xcb_connection_t* connection()
{
    // Under a plain QCoreApplication (headless runs) there is no display to ask.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int defaultScreenNumber()
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

std::optional<PointerSample> sample()
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    auto pointer = reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr));
    if (!pointer)
        return std::nullopt;
    PointerSample result;
    result.position = toLogical(QPointF(pointer->root_x, pointer->root_y));
    result.leftDown = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
    result.alternate = (pointer->mask & XCB_KEY_BUT_MASK_MOD_1) != 0;
    return result;
}

QPointF toLogical(QPointF native)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QPointF origin = screen->geometry().topLeft();
        const double ratio = screen->devicePixelRatio();
        const QRectF nativeRect(origin, QSizeF(screen->geometry().size()) * ratio);
        if (nativeRect.contains(native))
            return origin + (native - origin) / ratio;
    }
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
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE)
        return std::nullopt;
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return std::nullopt;
    auto translated = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr));
    if (!translated)
        return std::nullopt;
    return toLogical(QRectF(translated->dst_x, translated->dst_y, geometry->width, geometry->height));
}

std::optional<QRectF> topLevelRect(std::uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    xcb_window_t current = window;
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

bool compositorRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    auto atom = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_NONE)
        return false;
    auto owner = reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace XcbPointer
