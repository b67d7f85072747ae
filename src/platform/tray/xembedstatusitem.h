#pragma once

#include "tray/statusitem.h"

#include <QAbstractNativeEventFilter>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <memory>

class CompositorWatch;
class TooltipWindow;
class TrayBellWindow;
struct xcb_connection_t;

// The bell as our own small window docked into the desktop's XEmbed system tray. Because the
// window is ours, press, drag and release all reach it, and X's implicit grab keeps the drag
// coming after the pointer has left the icon. With no tray yet it waits for one.
class XEmbedStatusItem : public StatusItem, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit XEmbedStatusItem(QObject* parent = nullptr);
    ~XEmbedStatusItem() override;

    bool hasButton() const override { return m_docked; }
    std::optional<QRectF> screenRect() const override;
    std::optional<QRectF> barRect() const override;
    void showCountdown(const std::optional<QString>& label) override;
    void setToolTip(const QString& text) override;
    void setTrackingPress(bool tracking) override;

    quintptr nativeWindow() const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void dock();
    void embedded();
    void adoptTrayColors();
    void trayLost();
    void requestWidth();
    void checkRoom();
    std::optional<QSize> parentSize() const;
    void showToolTip();
    bool managerVisualHasAlpha(std::uint32_t manager) const;
    void compositorChanged();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_manager = 0;
    bool m_docked = false;
    bool m_saidWaiting = false;
    bool m_traySquare = false; // this tray keeps its icons square
    QTimer m_roomCheck;
    std::unique_ptr<CompositorWatch> m_compositor;
    std::unique_ptr<TrayBellWindow> m_window;
    std::unique_ptr<TooltipWindow> m_tooltip;
    QTimer m_tooltipDelay;
    QString m_tooltipText;
    std::optional<QString> m_label;
};
