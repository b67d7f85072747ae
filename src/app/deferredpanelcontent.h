/*
 * Stands in for a PanelContent so that the real one is built only on demand. Both make functions
 * go through views(), while setCompositorRunning() builds nothing.
 */
#pragma once

#include "tray/panelcontent.h"

#include <memory>

// The panel's views, made by the panel's module when the panel first opens.
class DeferredPanelContent : public PanelContent
{
public:
    using Maker = std::function<std::unique_ptr<PanelContent>()>;

    explicit DeferredPanelContent(Maker maker);
    ~DeferredPanelContent() override;

    QQuickItem* makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull,
                          PanelPage page = PanelPage::Reminders) override;
    QQuickItem* makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                               std::function<void(const std::optional<QString>&)> finish) override;
    void setCompositorRunning(bool running) override;

private:
    // The result stays owned by m_views; null when there is no maker or it yields nothing.
    PanelContent* views();

    Maker m_maker;
    std::unique_ptr<PanelContent> m_views;
    bool m_compositorRunning = false;
};
