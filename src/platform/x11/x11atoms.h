#pragma once

#include <QByteArray>
#include <xcb/xcb.h>

namespace X11 {

// The atom of that name on Qt's connection, made if the server has none yet; asked of the server
// once per connection. XCB_NONE without a connection. For the GUI thread.
xcb_atom_t atom(const QByteArray& name);

// The window that owns selection now on Qt's connection, or XCB_NONE.
xcb_window_t selectionOwner(xcb_atom_t selection);

} // namespace X11
