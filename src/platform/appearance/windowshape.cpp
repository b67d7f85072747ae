/*
 * Computes a rounded outline as a region of pixel rows and hands regions to the X server through
 * the Shape extension. Bounding and input shapes share one path and differ only in the kind
 * passed; without an X connection or the extension the call does nothing.
 */
#include "windowshape.h"

#include "x11connection.h"

#include <QVector>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

void apply(QWindow* window, xcb_shape_kind_t kind, const QRegion& region)
{
    xcb_connection_t* c = X11::connection();
    if (!c || !window)
        return;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    // winId() creates the native window if there is none yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A mask of none removes the shape altogether, whereas a list of zero rectangles would leave
    // the window with an empty one.
    if (region.isEmpty()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_NONE);
    } else {
        QVector<xcb_rectangle_t> rectangles;
        for (const QRect& r : region)
            rectangles.append({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                               static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<uint32_t>(rectangles.size()), rectangles.constData());
    }
    xcb_flush(c);
}

} // namespace

namespace WindowShape {

QRegion roundedRegion(const QRectF& rect, double radius, double devicePixelRatio)
{
    const QRectF pixels(rect.topLeft() * devicePixelRatio, rect.size() * devicePixelRatio);
    // Limited to half of each side, so a radius of 50 on a 20 by 20 pixel square becomes 10.
    const double r = std::min({radius * devicePixelRatio, pixels.width() / 2, pixels.height() / 2});
    const int top = static_cast<int>(std::lround(pixels.top()));
    const int bottom = static_cast<int>(std::lround(pixels.bottom()));
    QRegion region;
    int runStart = top;
    // No row has this inset, so the first row starts a run without adding a rectangle.
    int runInset = -1;
    auto insetAt = [&](int row) {
        const double centre = row + 0.5;
        const double fromEdge = std::min(centre - pixels.top(), pixels.bottom() - centre);
        if (fromEdge >= r)
            return 0;
        const double dy = r - fromEdge;
        // The half pixel makes the pixel's centre decide. For a 10 by 10 square with radius 4, the
        // insets from the top are 2, 1, then 0.
        return static_cast<int>(std::ceil(r - std::sqrt(std::max(0.0, r * r - dy * dy)) - 0.5));
    };
    const int left = static_cast<int>(std::lround(pixels.left()));
    const int right = static_cast<int>(std::lround(pixels.right()));
    // Rows of the same inset make one rectangle.
    for (int row = top; row <= bottom; ++row) {
        // The extra step at bottom returns -2, which differs from any real inset and so closes the
        // last run.
        const int inset = row < bottom ? insetAt(row) : -2;
        if (inset == runInset)
            continue;
        if (runInset >= 0 && right - left - 2 * runInset > 0)
            region += QRect(left + runInset, runStart, right - left - 2 * runInset, row - runStart);
        runStart = row;
        runInset = inset;
    }
    return region;
}

void setBounding(QWindow* window, const QRegion& region)
{
    apply(window, XCB_SHAPE_SK_BOUNDING, region);
}

void setInput(QWindow* window, const QRegion& region)
{
    apply(window, XCB_SHAPE_SK_INPUT, region);
}

} // namespace WindowShape
