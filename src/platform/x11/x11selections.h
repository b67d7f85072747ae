#pragma once

#include <xcb/xcb.h>

// The manager selections of the default screen: a compositing manager owns _NET_WM_CM_S<n>, a
// system tray _NET_SYSTEM_TRAY_S<n>. All on Qt's connection; XCB_NONE or false without one.
namespace X11 {

xcb_atom_t compositorSelection();
// Whether a compositing manager runs, so that see-through windows show what lies below them.
bool compositingManagerRunning();

xcb_atom_t traySelection();
// The system tray's manager window, or XCB_NONE when no tray runs.
xcb_window_t trayManager();

// A manager that starts later announces itself with a MANAGER message to the root window: asks
// for those (structure notifications of the root), keeping the events Qt selected there.
void hearManagerAnnouncements();

// What an event on Qt's connection tells of the system tray whose manager window is manager.
enum class TrayNews { None, Announced, ManagerGone };
TrayNews trayNews(const xcb_generic_event_t& event, xcb_window_t manager);

} // namespace X11
