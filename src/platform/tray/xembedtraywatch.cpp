#include "xembedtraywatch.h"

#include "xcbpointer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

bool isProxyName(const QByteArray& name)
{
    return name == "xembedsniproxy" || name == "gnome-shell";
}

QByteArray processName(quint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed();
}

// The owner window of a proxy rarely names its process, but the proxy runs as the user's own.
bool proxyRunning()
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const uid_t me = ::getuid();
    for (const QString& entry : entries) {
        bool number = false;
        const quint32 pid = entry.toUInt(&number);
        if (!number)
            continue;
        if (QFileInfo(QStringLiteral("/proc/") + entry).ownerId() != me)
            continue;
        if (processName(pid) == "xembedsniproxy")
            return true;
    }
    return false;
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject* parent) : QObject(parent)
{
    m_connection = XcbPointer::connection();
    if (!m_connection)
        return;
    m_selection = internAtom(m_connection,
                             "_NET_SYSTEM_TRAY_S" + QByteArray::number(XcbPointer::defaultScreenNumber()));
    m_managerAtom = internAtom(m_connection, "MANAGER");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < XcbPointer::defaultScreenNumber() && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // A tray that starts later announces itself with a MANAGER message to the root window.
    auto* attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, root), nullptr);
    if (attributes) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        std::free(attributes);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    refresh();
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XEmbedTrayWatch::refresh()
{
    auto* owner = xcb_get_selection_owner_reply(m_connection,
                                                xcb_get_selection_owner(m_connection, m_selection), nullptr);
    const xcb_window_t now = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (now == m_owner)
        return;
    m_owner = now;
    m_proxy = false;
    if (m_owner != XCB_NONE) {
        // To hear when this tray goes away.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t pidAtom = internAtom(m_connection, "_NET_WM_PID");
        auto* property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_owner, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4) {
            quint32 pid = 0;
            std::memcpy(&pid, xcb_get_property_value(property), sizeof pid);
            m_proxy = isProxyName(processName(pid));
        }
        std::free(property);
        m_proxy = m_proxy || proxyRunning();
        xcb_flush(m_connection);
    }
    Q_EMIT changed();
}

bool XEmbedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->type == m_managerAtom && client->data.data32[1] == m_selection)
            QMetaObject::invokeMethod(this, &XEmbedTrayWatch::refresh, Qt::QueuedConnection);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (m_owner != XCB_NONE && destroyed->window == m_owner)
            QMetaObject::invokeMethod(this, &XEmbedTrayWatch::refresh, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return false;
}
