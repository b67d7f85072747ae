#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

// Follows the owner of _NET_SYSTEM_TRAY_S<n> on X: whether an XEmbed tray runs, and whether it
// passes a press and drag on to the bell. A proxy that turns icons into StatusNotifierItems
// (KDE's xembedsniproxy, GNOME Shell's) does not, nor does LXQt's tray, which draws the icons
// itself from windows it moves under the pointer.
class XEmbedTrayWatch : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit XEmbedTrayWatch(QObject* parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool trayPresent() const { return m_owner != 0; }
    bool trayTakesNoDrag() const { return m_takesNoDrag; }

Q_SIGNALS:
    void changed();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void refresh();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_owner = 0;
    bool m_takesNoDrag = false;
};
