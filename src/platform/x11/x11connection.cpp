/*
 * Finds the X connection, screen and root window that other X11 code works with. connection()
 * lends out Qt's own, while openConnection() hands the caller one that closes itself.
 */
#include "x11connection.h"

#include <QGuiApplication>
#include <cstdlib>

namespace X11 {

xcb_connection_t* connection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int defaultScreen()
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A result of 0 means failure, and then no host string was allocated to free.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stopping at rem 1 keeps a too large number on the last screen.
    for (int i = defaultScreen(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    return screens.data ? screens.data->root : XCB_NONE;
}

OwnConnection openConnection()
{
    OwnConnection c(xcb_connect(nullptr, nullptr));
    // xcb_connect returns an object even when it fails, so only this check tells.
    if (xcb_connection_has_error(c.get()))
        c.reset();
    return c;
}

} // namespace X11
