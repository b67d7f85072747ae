/*
 * Passes requests for the panel's items to an object that the maker builds on the first such
 * request. The compositor state can arrive before that, so it is remembered here and handed over
 * once the object is made.
 */
#include "deferredpanelcontent.h"

DeferredPanelContent::DeferredPanelContent(Maker maker) : m_maker(std::move(maker)) {}

DeferredPanelContent::~DeferredPanelContent() = default;

PanelContent* DeferredPanelContent::views()
{
    // A maker that returns null is asked again at the next call; after a success the same object
    // serves from then on.
    if (!m_views && m_maker) {
        m_views = m_maker();
        if (m_views)
            m_views->setCompositorRunning(m_compositorRunning);
    }
    return m_views.get();
}

QQuickItem* DeferredPanelContent::makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull,
                                            PanelPage page)
{
    PanelContent* made = views();
    return made ? made->makePanel(engine, std::move(pull), page) : nullptr;
}

QQuickItem* DeferredPanelContent::makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                                                 std::function<void(const std::optional<QString>&)> finish)
{
    PanelContent* made = views();
    return made ? made->makeQuickTitle(engine, entry, std::move(finish)) : nullptr;
}

void DeferredPanelContent::setCompositorRunning(bool running)
{
    m_compositorRunning = running;
    if (m_views)
        m_views->setCompositorRunning(running);
}
