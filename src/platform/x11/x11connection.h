#pragma once

#include <memory>
#include <xcb/xcb.h>

namespace X11 {

// Qt's connection, or null when the application has no QGuiApplication or does not run on X11.
xcb_connection_t* connection();

// The screen DISPLAY names (":0.1" is screen 1), as every connection to it uses by default.
int defaultScreen();

// The root window of that screen on connection c.
xcb_window_t rootWindow(xcb_connection_t* c);

struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using OwnConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A connection of our own to the display DISPLAY names, for the moments Qt has none yet or must
// not see the events (a second event selection on Qt's root window would replace Qt's); null when
// the display cannot be opened.
OwnConnection openConnection();

} // namespace X11
