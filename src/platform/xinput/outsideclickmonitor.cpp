/*
 * Turns raw button presses from a private X connection into the outsideClick signal. The
 * constructor opens the connection, checks for XInput, selects the events and only then creates
 * the notifier, so a failed check leaves it null. When the socket becomes readable, drain empties
 * the event queue and asks landsInOwnWindow about each left or right press; that looks at where
 * the pointer is at that time.
 */
#include "outsideclickmonitor.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {
constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 3;
} // namespace

OutsideClickMonitor::OutsideClickMonitor(std::function<QList<std::uint32_t>()> ownWindows, QObject* parent)
    : QObject(parent), m_ownWindows(std::move(ownWindows))
{
    m_connection = X11::openConnection();
    if (!m_connection)
        return;
    // This data belongs to the connection and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection.get(), &xcb_input_id);
    if (!extension || !extension->present)
        return;
    m_opcode = extension->major_opcode;
    auto* version = xcb_input_xi_query_version_reply(
        m_connection.get(), xcb_input_xi_query_version(m_connection.get(), 2, 2), nullptr);
    const bool supported = version && (version->major_version > 2 ||
                                       (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!supported)
        return;

    m_root = X11::rootWindow(m_connection.get());

    // The request expects the mask words directly behind their header; the 1 in the header
    // announces one word.
    struct
    {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(m_connection.get(), m_root, 1, &selection.header);
    // xcb only queues requests: unsent, the selection would bring no events to wake the notifier.
    xcb_flush(m_connection.get());

    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &OutsideClickMonitor::drain);
}

OutsideClickMonitor::~OutsideClickMonitor()
{
    // Members are destroyed before QObject deletes its children, so without this the notifier
    // would outlive the connection whose descriptor it watches.
    delete m_notifier;
}

void OutsideClickMonitor::drain()
{
    // Waiting for replies in landsInOwnWindow can move further events from the socket into xcb's
    // queue, where the notifier does not see them; looping until it is empty picks them up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection.get())) {
        const bool raw =
            (event->response_type & 0x7f) == XCB_GE_GENERIC &&
            reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == m_opcode &&
            reinterpret_cast<xcb_ge_generic_event_t*>(event)->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        const std::uint32_t button =
            raw ? reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail : 0;
        std::free(event);
        if ((button == leftButton || button == rightButton) && !landsInOwnWindow())
            Q_EMIT outsideClick(static_cast<int>(button));
    }
    // The descriptor of a broken connection can stay readable and would call drain over and over.
    if (xcb_connection_has_error(m_connection.get()))
        m_notifier->setEnabled(false);
}

bool OutsideClickMonitor::landsInOwnWindow()
{
    // Raw events carry no window: follow the pointer down the tree from the root.
    const QList<std::uint32_t> own = m_ownWindows ? m_ownWindows() : QList<std::uint32_t>();
    xcb_window_t window = m_root;
    // Each query names the child under the pointer, XCB_NONE at the bottom. A window inside a
    // window manager's frame is found in the third round: root, frame, window.
    for (int depth = 0; depth < 32 && window != XCB_NONE; ++depth) {
        if (own.contains(window))
            return true;
        auto* pointer = xcb_query_pointer_reply(m_connection.get(),
                                                xcb_query_pointer(m_connection.get(), window), nullptr);
        // Without a reply the press counts as outside.
        if (!pointer)
            return false;
        window = pointer->child;
        std::free(pointer);
    }
    return false;
}
