/*
 * Forwards the panel window's calls to a real window that exists only around its use. prepare()
 * builds it for engine(), setContent(), setFrame() and show(), and replays the settings kept here;
 * the other forwarded calls build nothing and do without while there is no window. hide() starts a
 * single-shot timer whose end runs release(), and the next prepare() stops it.
 */
#include "deferredpanelwindow.h"

#include "logcategories.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

DeferredPanelWindow::DeferredPanelWindow(QObject* parent) : PanelWindow(parent)
{
    // As long as the fonts are kept (PanelViews): an opening soon after finds everything ready.
    m_release.setInterval(std::chrono::seconds(30));
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &DeferredPanelWindow::release);
}

DeferredPanelWindow::~DeferredPanelWindow() = default;

bool DeferredPanelWindow::prepare()
{
    // Stopped even when the window exists: with the 30 second delay, a panel reopened after 10
    // seconds would otherwise still have the old wait running.
    m_release.stop();
    if (m_real)
        return true;
    if (!m_maker)
        return false;
    m_real = m_maker();
    if (!m_real) {
        qCWarning(lcApp, "the panel's window could not be made.");
        return false;
    }
    m_real->setComposited(m_composited);
    if (m_shaper)
        m_real->setShaper(m_shaper);
    if (m_eventFilter)
        m_real->setEventFilter(m_eventFilter);
    // Made anew for each real window; the connection ends when that window is destroyed.
    connect(m_real.get(), &PanelWindow::sizeReported, this, &PanelWindow::sizeReported);
    return true;
}

void DeferredPanelWindow::release()
{
    // A visible window is kept; the next hide() starts the wait again.
    if (!m_real || m_real->isVisible())
        return;
    // The content belongs to the engine's world and goes first.
    m_real->dropContent();
    m_real.reset();
#ifdef __GLIBC__
    // The engine's heap lay in every arena its threads used; give the freed pages back.
    malloc_trim(0);
#endif
    Q_EMIT released();
}

QQmlEngine& DeferredPanelWindow::engine()
{
    prepare();
    return m_real->engine();
}

QQuickWindow* DeferredPanelWindow::window() const
{
    return m_real ? m_real->window() : nullptr;
}

QWindow* DeferredPanelWindow::surface() const
{
    return m_real ? m_real->surface() : nullptr;
}

void DeferredPanelWindow::setEventFilter(QObject* filter)
{
    // Held in a QPointer, so a filter destroyed before the next prepare() reads as null and is
    // skipped there.
    m_eventFilter = filter;
    if (m_real)
        m_real->setEventFilter(filter);
}

void DeferredPanelWindow::setShaper(Shaper shaper)
{
    m_shaper = std::move(shaper);
    if (m_real)
        m_real->setShaper(m_shaper);
}

void DeferredPanelWindow::setComposited(bool composited)
{
    m_composited = composited;
    if (m_real)
        m_real->setComposited(composited);
}

bool DeferredPanelWindow::isVisible() const
{
    return m_real && m_real->isVisible();
}

void DeferredPanelWindow::hide()
{
    if (!m_real)
        return;
    m_real->hide();
    // Starting a running timer restarts it, so the delay counts from the latest hide().
    m_release.start();
}

void DeferredPanelWindow::setContent(QQuickItem* item, qint64 generation)
{
    if (prepare())
        m_real->setContent(item, generation);
}

void DeferredPanelWindow::dropContent()
{
    if (m_real)
        m_real->dropContent();
}

void DeferredPanelWindow::discard(QQuickItem* item)
{
    if (m_real)
        m_real->discard(item);
}

QQuickItem* DeferredPanelWindow::content() const
{
    return m_real ? m_real->content() : nullptr;
}

QSizeF DeferredPanelWindow::fittingSize() const
{
    // Without a window the size is invalid, -1 by -1, whereas frame() gives a 0 by 0 rectangle.
    return m_real ? m_real->fittingSize() : QSizeF();
}

QRectF DeferredPanelWindow::frame() const
{
    return m_real ? m_real->frame() : QRectF();
}

void DeferredPanelWindow::setFrame(const QRectF& frame)
{
    if (prepare())
        m_real->setFrame(frame);
}

void DeferredPanelWindow::show()
{
    if (prepare())
        m_real->show();
}
