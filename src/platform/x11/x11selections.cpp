/*
 * Builds the names of per-screen manager selections and tells from a selection's owner whether
 * such a manager runs. The window from trayManager is what trayNews compares later events with,
 * and hearManagerAnnouncements has to run once for announcements to reach Qt's connection.
 */
#include "x11selections.h"

#include "x11atoms.h"
#include "x11connection.h"

#include <cstdlib>
#include <memory>

namespace X11 {

namespace {

xcb_atom_t screenSelection(const char* prefix)
{
    // On screen 1 the prefix "_NET_WM_CM_S" gives "_NET_WM_CM_S1".
    return atom(QByteArray(prefix) + QByteArray::number(defaultScreen()));
}

} // namespace

xcb_atom_t compositorSelection()
{
    return screenSelection("_NET_WM_CM_S");
}

bool compositingManagerRunning()
{
    return selectionOwner(compositorSelection()) != XCB_NONE;
}

xcb_atom_t traySelection()
{
    return screenSelection("_NET_SYSTEM_TRAY_S");
}

xcb_window_t trayManager()
{
    return selectionOwner(traySelection());
}

void hearManagerAnnouncements()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Asked now, not while an announcement is being handled.
    atom("MANAGER");
    const xcb_window_t root = rootWindow(c);
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr), &std::free);
    if (!attributes)
        return;
    // Setting an event mask replaces this connection's earlier one, so the bits already selected
    // are read back and kept.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
}

TrayNews trayNews(const xcb_generic_event_t& event, xcb_window_t manager)
{
    // The top bit only marks an event sent by another client; without the mask, such client
    // messages would match no case.
    switch (event.response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // The second data word names the selection that was taken, so managers of other selections
        // are ignored.
        return message.type == atom("MANAGER") && message.data.data32[1] == traySelection()
                   ? TrayNews::Announced
                   : TrayNews::None;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return manager != XCB_NONE && destroyed.window == manager ? TrayNews::ManagerGone : TrayNews::None;
    }
    default:
        return TrayNews::None;
    }
}

} // namespace X11
