#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

// Follows whether a compositor runs, as compositorRunning() answers it, and says when that
// changes: on X11 from the owner changes of _NET_WM_CM_S<screen> that XFixes reports, so nothing
// is polled. Elsewhere the first answer stands.
class CompositorWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool running() const { return m_running; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void runningChanged(bool running);

private:
    bool m_running = false;
    std::uint32_t m_selection = 0;
    int m_selectionNotify = -1;
};
