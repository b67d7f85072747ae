/*
 * Gathers the colours around a tray icon from the X server and picks an ink that contrasts with
 * them. trayForeground and backgroundAround wait for server replies and give nullopt when there is
 * no connection, no window or no usable answer; the other functions only compute. inkOn joins the
 * two halves: it keeps the tray's foreground if that contrasts enough with the colour behind, and
 * otherwise falls back on inkFor's two fixed inks. Sampling and contrast both judge brightness by
 * the same luminance function.
 */
#include "trayappearance.h"

#include "x11atoms.h"
#include "x11connection.h"

#include <QList>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace TrayAppearance {

namespace {

// Frees an xcb reply, which is malloc'd and owned by the caller, on every way out of a scope,
// early returns and continue included. A null reply is fine for free. Don't copy one: both copies
// would free the same pointer.
template <typename T> struct Freed
{
    T* p;
    ~Freed() { std::free(p); }
};

// Relative luminance from 0 for black to 1 for white. The channels are made linear before they are
// weighted, since sRGB values don't grow in step with light.
double luminance(const QColor& colour)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

std::optional<QColor> trayForeground(std::uint32_t manager)
{
    xcb_connection_t* c = X11::connection();
    if (!c || manager == XCB_NONE)
        return std::nullopt;
    const xcb_atom_t colours = X11::atom("_NET_SYSTEM_TRAY_COLORS");
    Freed<xcb_get_property_reply_t> property{xcb_get_property_reply(
        c, xcb_get_property(c, 0, manager, colours, XCB_ATOM_CARDINAL, 0, 12), nullptr)};
    // Twelve bytes are three 32-bit values, the least that holds a whole foreground; the other
    // colours may be absent.
    if (!property.p || property.p->format != 32 || xcb_get_property_value_length(property.p) < 12)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property.p));
    // Foreground red, green and blue, 16 bits each; then the error, warning and success colours.
    return QColor::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
                              static_cast<quint16>(values[2]));
}

std::optional<QColor> backgroundAround(std::uint32_t window)
{
    xcb_connection_t* c = X11::connection();
    if (!c || window == XCB_NONE)
        return std::nullopt;
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    if (!geometry.p)
        return std::nullopt;
    const xcb_window_t root = geometry.p->root;
    Freed<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr)};
    if (!at.p)
        return std::nullopt;
    // In root coordinates, like the samples and the bar below, so they can be compared directly.
    const QRect ours(at.p->dst_x, at.p->dst_y, geometry.p->width, geometry.p->height);

    // The top-level window that holds the tray: samples outside it would show the desktop.
    xcb_window_t top = window;
    for (;;) {
        Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)};
        if (!tree.p || tree.p->parent == root || tree.p->parent == XCB_NONE)
            break;
        top = tree.p->parent;
    }
    Freed<xcb_get_geometry_reply_t> topGeometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr)};
    if (!topGeometry.p)
        return std::nullopt;
    // No translation is needed here: the climb normally ends at a child of the root, whose
    // position is already in root coordinates.
    const QRect bar(topGeometry.p->x, topGeometry.p->y, topGeometry.p->width, topGeometry.p->height);

    const int middleY = ours.center().y();
    const int middleX = ours.center().x();
    // Six points two pixels outside our window, so our own drawing is not read back. For a window
    // 24 wide at x 100, right() is 123, and the side samples fall at 98 and 125.
    const QList<QPoint> samples{{ours.left() - 2, middleY},    {ours.right() + 2, middleY},
                                {middleX, ours.top() - 2},     {middleX, ours.bottom() + 2},
                                {ours.left() - 2, ours.top()}, {ours.right() + 2, ours.bottom()}};
    QList<QColor> seen;
    for (const QPoint& p : samples) {
        if (!bar.contains(p))
            continue;
        Freed<xcb_get_image_reply_t> image{
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(p.x()),
                                              static_cast<int16_t>(p.y()), 1, 1, ~0u),
                                nullptr)};
        if (!image.p || xcb_get_image_data_length(image.p) < 4)
            continue;
        quint32 pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(image.p), 4);
        seen.append(QColor::fromRgb(pixel & 0xffffff));
    }
    if (seen.isEmpty())
        return std::nullopt;
    // The middle one by brightness: an icon beside ours does not decide it.
    std::sort(seen.begin(), seen.end(),
              [](const QColor& a, const QColor& b) { return luminance(a) < luminance(b); });
    // With six samples this takes index 3, the brighter of the two middle ones; with a single
    // sample, index 0.
    return seen.at(seen.size() / 2);
}

QColor inkFor(const QColor& background)
{
    // The threshold lies below middle grey because luminance is linear: grey 0x80 comes to about
    // 0.216 and gets the dark ink, grey 0x70 to about 0.16 and gets the light one.
    return luminance(background) > 0.18 ? QColor(0x20, 0x1c, 0x1a) : QColor(0xf4, 0xf1, 0xec);
}

QColor inkOn(const QColor& behind, const std::optional<QColor>& trayForeground)
{
    if (trayForeground && trayForeground->isValid()) {
        // Adding 0.05 to both sides is part of the WCAG contrast ratio and keeps black from
        // dividing by zero. Grey 0x80 on white gives 1.05 / 0.266, about 3.9, and is kept; grey
        // 0xc0 gives about 1.8 and is replaced.
        const double a = luminance(*trayForeground) + 0.05;
        const double b = luminance(behind) + 0.05;
        // The contrast WCAG asks of large shapes.
        if (std::max(a, b) / std::min(a, b) >= 3.0)
            return *trayForeground;
    }
    return inkFor(behind);
}

QColor averageOf(const QImage& image)
{
    if (image.isNull())
        return QColor();
    // Every pixel is now one 4-byte QRgb, whatever the source format was, which the cast of each
    // scan line below relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    quint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            red += static_cast<quint64>(qRed(line[x]));
            green += static_cast<quint64>(qGreen(line[x]));
            blue += static_cast<quint64>(qBlue(line[x]));
        }
    }
    // Never zero, as a null image has already returned. The divisions round down.
    const quint64 n = static_cast<quint64>(rgb.width()) * static_cast<quint64>(rgb.height());
    return QColor(static_cast<int>(red / n), static_cast<int>(green / n), static_cast<int>(blue / n));
}

} // namespace TrayAppearance
