#include "xembedtraywatch.h"

#include "x11atoms.h"
#include "x11connection.h"
#include "x11selections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Exact match against the kernel's comm name, which is cut at 15 characters: "xembedsniproxy" has
// 14 and arrives whole, but a longer name added here would have to be shortened. An empty name
// matches nothing.
bool takesNoDrag(const QByteArray& processName)
{
    return processName == "xembedsniproxy" || processName == "gnome-shell" || processName == "lxqt-panel";
}

QByteArray processName(quint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends comm with a line feed, which would defeat the exact comparison.
    return comm.readAll().trimmed();
}

// ":1", "localhost:1.0" and "unix:1" are the same server's display.
QByteArray displayOf(QByteArray name)
{
    const qsizetype colon = name.lastIndexOf(':');
    if (colon < 0)
        return {};
    QByteArray host = name.left(colon);
    QByteArray number = name.mid(colon + 1);
    // The part after the dot is a screen of the same server, so ":1.0" and ":1" must compare
    // equal.
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    if (host == "unix" || host == "localhost")
        host.clear();
    return host + ':' + number;
}

QByteArray displayOfProcess(quint32 pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    // Entries are separated by NUL bytes; the 8 below is the length of "DISPLAY=".
    for (const QByteArray& variable : environ.readAll().split('\0')) {
        if (variable.startsWith("DISPLAY="))
            return displayOf(variable.mid(8));
    }
    return {};
}

// The owner window of a proxy rarely names its process, but the proxy runs as the user's own,
// on the same display: one of another session of the user's is not ours.
bool proxyRunning()
{
    const QByteArray ours = displayOf(qgetenv("DISPLAY"));
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const uid_t me = ::getuid();
    for (const QString& entry : entries) {
        bool number = false;
        const quint32 pid = entry.toUInt(&number);
        if (!number)
            continue;
        // The name first: it rules out nearly every process, so few are asked for their owner.
        if (processName(pid) != "xembedsniproxy" ||
            QFileInfo(QStringLiteral("/proc/") + entry).ownerId() != me)
            continue;
        if (displayOfProcess(pid) == ours)
            return true;
    }
    return false;
}

std::optional<quint32> windowPid(xcb_connection_t* connection, xcb_window_t window)
{
    auto* property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, X11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<quint32> pid;
    // A window without the property still gets a reply, with format 0 and no data, so both are
    // checked before four bytes are copied.
    if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4) {
        quint32 value = 0;
        std::memcpy(&value, xcb_get_property_value(property), sizeof value);
        pid = value;
    }
    std::free(property);
    return pid;
}

// The process of the tray's owner window. Trays often make that window bare (LXQt's does), but
// the same client names itself on its other windows: those that share the owner's resource base.
std::optional<quint32> ownerPid(xcb_connection_t* connection, xcb_window_t owner)
{
    if (const std::optional<quint32> pid = windowPid(connection, owner))
        return pid;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The server gives each client its own range of ids, and the bits outside the mask tell
    // clients apart. With mask 0x1fffff, windows 0x2a00001 and 0x2a00007 both reduce to 0x2a00000.
    const std::uint32_t base = owner & ~setup->resource_id_mask;
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return std::nullopt;
    std::optional<quint32> pid;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !pid; ++i) {
        if ((children[i] & ~setup->resource_id_mask) == base)
            pid = windowPid(connection, children[i]);
    }
    std::free(tree);
    return pid;
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject* parent) : QObject(parent)
{
    m_connection = X11::connection();
    if (!m_connection)
        return;
    X11::hearManagerAnnouncements();
    // Filter first, then the reading: a tray change from here on is either seen by refresh() or
    // queues another one.
    QCoreApplication::instance()->installNativeEventFilter(this);
    refresh();
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    // The application object may already be gone when this is destroyed at shutdown.
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XEmbedTrayWatch::refresh()
{
    const xcb_window_t now = X11::trayManager();
    if (now == m_owner)
        return;
    m_owner = now;
    // Cleared before the owner is examined, so a lost tray does not leave its answer behind.
    m_takesNoDrag = false;
    if (m_owner != XCB_NONE) {
        // To hear when this tray goes away.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &mask);
        if (const std::optional<quint32> pid = ownerPid(m_connection, m_owner))
            m_takesNoDrag = takesNoDrag(processName(*pid));
        m_takesNoDrag = m_takesNoDrag || proxyRunning();
        // Requests wait in xcb's buffer; unflushed, the event selection might not reach the
        // server.
        xcb_flush(m_connection);
    }
    Q_EMIT changed();
}

bool XEmbedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // A new tray, or the one followed gone.
    if (X11::trayNews(*static_cast<const xcb_generic_event_t*>(message), m_owner) != X11::TrayNews::None)
        QMetaObject::invokeMethod(this, &XEmbedTrayWatch::refresh, Qt::QueuedConnection);
    return false;
}
