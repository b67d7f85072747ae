#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

// Follows the owner of _NET_SYSTEM_TRAY_S<n> on X: whether an XEmbed tray runs, and whether it
// is a real one or a proxy that turns icons into StatusNotifierItems (KDE's xembedsniproxy),
// where a bell of ours could not be pulled.
class XEmbedTrayWatch : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit XEmbedTrayWatch(QObject* parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool trayPresent() const { return m_owner != 0; }
    bool trayIsProxy() const { return m_proxy; }

Q_SIGNALS:
    void changed();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void refresh();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_owner = 0;
    bool m_proxy = false;
};
