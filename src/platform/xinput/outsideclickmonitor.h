#pragma once

#include "x11connection.h"

#include <QList>
#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;

// Hears every left and right button press on the display, wherever it lands, without grabbing
// anything: XInput2 raw events on the root window, on a connection of its own (Qt's connection
// selects XInput events on the root already, and a second selection there would replace its
// mask). Presses that land in one of our own windows are left out.
class OutsideClickMonitor : public QObject
{
    Q_OBJECT
public:
    // ownWindows names the X windows whose presses are ours, asked at each press.
    explicit OutsideClickMonitor(std::function<QList<std::uint32_t>()> ownWindows, QObject* parent = nullptr);
    ~OutsideClickMonitor() override;

    // False when there is no X display or no XInput 2.2.
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // A left or right press in another application's window or on the desktop.
    void outsideClick(int button);

private:
    void drain();
    bool landsInOwnWindow();

    std::function<QList<std::uint32_t>()> m_ownWindows;
    X11::OwnConnection m_connection;
    std::uint32_t m_root = 0;
    std::uint8_t m_opcode = 0;
    QSocketNotifier* m_notifier = nullptr;
};
