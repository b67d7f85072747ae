#pragma once

#include "menubar/panelcontent.h"

class PanelViews;

// Hosts the Qt Quick panel and quick title prompt in the anchored panel. The views come from
// PanelViews, which keeps its own engine; the panel window's engine is not used for them.
class PanelViewsContent final : public PanelContent
{
public:
    explicit PanelViewsContent(PanelViews& views) : m_views(views) {}

    QQuickItem* makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull) override;
    QQuickItem* makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                               std::function<void(const std::optional<QString>&)> finish) override;

private:
    PanelViews& m_views;
};
