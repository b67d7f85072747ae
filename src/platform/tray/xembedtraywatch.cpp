#include "xembedtraywatch.h"

#include "x11atoms.h"
#include "x11connection.h"
#include "x11selections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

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
    m_connection = X11::connection();
    if (!m_connection)
        return;
    X11::hearManagerAnnouncements();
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
    const xcb_window_t now = X11::trayManager();
    if (now == m_owner)
        return;
    m_owner = now;
    m_proxy = false;
    if (m_owner != XCB_NONE) {
        // To hear when this tray goes away.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t pidAtom = X11::atom("_NET_WM_PID");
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
    // A new tray, or the one followed gone.
    if (X11::trayNews(*static_cast<const xcb_generic_event_t*>(message), m_owner) != X11::TrayNews::None)
        QMetaObject::invokeMethod(this, &XEmbedTrayWatch::refresh, Qt::QueuedConnection);
    return false;
}
