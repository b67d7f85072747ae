#pragma once

#include "tray/statusitem.h"
#include "tray/traychoice.h"

#include <QTimer>
#include <memory>

class SniWatcher;
class XEmbedTrayWatch;

// The bell in whichever tray the desktop offers, chosen as the mode says and chosen again while
// the app runs as trays and StatusNotifierWatchers come and go. Shows what the chosen item shows
// and passes on what it reports.
class DesktopStatusItem : public StatusItem
{
    Q_OBJECT
public:
    explicit DesktopStatusItem(TrayChoice::Mode mode, QObject* parent = nullptr);
    ~DesktopStatusItem() override;

    bool hasButton() const override { return m_item && m_item->hasButton(); }
    std::optional<QRectF> screenRect() const override;
    std::optional<QRectF> barRect() const override;
    void showCountdown(const std::optional<QString>& label) override;
    void setToolTip(const QString& text) override;
    void setTrackingPress(bool tracking) override;
    quintptr nativeWindow() const override { return m_item ? m_item->nativeWindow() : 0; }
    bool canBePulled() const override { return m_kind != TrayChoice::Kind::Sni; }
    void setMenu(const TrayMenu& menu) override;

    TrayChoice::Kind kind() const { return m_kind; }
    StatusItem* current() const { return m_item.get(); }

private:
    void choose();
    void use(TrayChoice::Kind kind);

    TrayChoice::Mode m_mode;
    TrayChoice::Kind m_kind = TrayChoice::Kind::None;
    XEmbedTrayWatch* m_trayWatch = nullptr;
    SniWatcher* m_sniWatcher = nullptr;
    std::unique_ptr<StatusItem> m_item;
    // Desktops start their tray and their watcher a moment apart: decide once both had a chance.
    QTimer m_settle;
    std::optional<QString> m_label;
    QString m_toolTip;
    TrayMenu m_menu;
};
