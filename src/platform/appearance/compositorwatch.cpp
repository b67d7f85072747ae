/*
 * Subscribes through XFixes to ownership changes of the compositor selection and picks them out of
 * Qt's native event stream. The constructor stops at the first thing it lacks, leaving
 * m_selectionNotify at -1, which the filter and the destructor read as not watching; running()
 * then keeps its first answer.
 */
#include "compositorwatch.h"

#include "compositor.h"
#include "x11connection.h"
#include "x11selections.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// XCB replies are allocated with malloc and belong to the caller, so they are released with free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

CompositorWatch::CompositorWatch(QObject* parent) : QObject(parent), m_running(compositorRunning())
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // XFixes expects a client to negotiate the version before its other requests; selection events
    // exist since 1.0.
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr), &std::free);
    if (!version)
        return;
    const xcb_atom_t selection = X11::compositorSelection();
    const xcb_window_t root = X11::rootWindow(c);
    if (selection == XCB_NONE || root == XCB_NONE)
        return;
    m_selection = selection;
    m_selectionNotify = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    // The last two masks cover an owner that goes away without giving up the selection, as when it
    // crashes.
    xcb_xfixes_select_selection_input(c, root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A compositor that came or went while the selection was being set up.
    m_running = compositorRunning();
}

CompositorWatch::~CompositorWatch()
{
    if (m_selectionNotify >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_selectionNotify < 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it leaves the plain event number.
    if ((event->response_type & 0x7f) != m_selectionNotify)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection != m_selection)
        return false;
    const bool running = notify->owner != XCB_NONE;
    // One compositor replacing another directly leaves an owner in place, so nothing is emitted.
    if (running != m_running) {
        m_running = running;
        Q_EMIT runningChanged(running);
    }
    return false;
}
