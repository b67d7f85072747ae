/*
 * Passes on the items PanelViews makes for the panel and the quick title prompt, created without a
 * parent, and writes a load error to stderr.
 */
#include "panelviewscontent.h"

#include "panelviews.h"

#include <cstdio>

namespace {
QQuickItem* reportFailure(QQuickItem* item, const PanelViews& views)
{
    // A null item is still returned; PanelPresenter::host copes with it and shows nothing.
    if (!item)
        std::fprintf(stderr, "brisvale-reminder: the panel could not be loaded: %s\n",
                     qPrintable(views.errorString()));
    return item;
}
} // namespace

QQuickItem* PanelViewsContent::makePanel(QQmlEngine&, std::function<void(QPointF)> pull)
{
    return reportFailure(m_views.createPanel(nullptr, std::move(pull)), m_views);
}

QQuickItem* PanelViewsContent::makeQuickTitle(QQmlEngine&, const Entry& entry,
                                              std::function<void(const std::optional<QString>&)> finish)
{
    return reportFailure(m_views.createQuickTitle(nullptr, entry, std::move(finish)), m_views);
}
