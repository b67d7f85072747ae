/*
 * Listens to the focus of the window that holds the root item and scrolls the flickables around a
 * newly focused control. setRoot() watches for the root moving to another window, follow() ties
 * the one focus connection to the present window, and focusMoved() passes on only items inside the
 * root. reveal() then climbs the parents and adjusts each flickable through its properties.
 */
#include "focusscroller.h"

#include <QQuickWindow>
#include <algorithm>

namespace {

// Room kept between a revealed control and the edge of its scrolling area, for its focus ring.
constexpr qreal margin = 4.0;

void revealIn(QQuickItem* flickable, QQuickItem* item)
{
    // In the flickable's own coordinates, so 0 is its visible top edge and the present scroll
    // position is already counted in.
    const QRectF shown = item->mapRectToItem(flickable, QRectF(QPointF(0, 0), item->size()));
    const qreal height = flickable->height();
    qreal shift = 0;
    if (shown.top() < margin)
        shift = shown.top() - margin;
    else if (shown.bottom() > height - margin)
        // A control taller than the area shows its top.
        shift = std::min(shown.bottom() - height + margin, shown.top() - margin);
    if (shift == 0)
        return;
    const qreal contentY = flickable->property("contentY").toReal();
    const qreal originY = flickable->property("originY").toReal();
    const qreal top = originY - flickable->property("topMargin").toReal();
    const qreal bottom = originY + flickable->property("contentHeight").toReal() +
                         flickable->property("bottomMargin").toReal() - height;
    // Content shorter than the area puts bottom above top; std::max keeps the bounds in the order
    // std::clamp requires.
    const qreal target = std::clamp(contentY + shift, top, std::max(top, bottom));
    if (target != contentY)
        flickable->setProperty("contentY", target);
}

} // namespace

FocusScroller::FocusScroller(QObject* parent) : QObject(parent) {}

void FocusScroller::setRoot(QQuickItem* root)
{
    if (root == m_root)
        return;
    if (m_root)
        disconnect(m_root, &QQuickItem::windowChanged, this, nullptr);
    m_root = root;
    if (m_root) {
        connect(m_root, &QQuickItem::windowChanged, this, &FocusScroller::follow);
        // The signal tells only of later changes, so the window the root is in now is taken up
        // here.
        follow(m_root->window());
    } else {
        follow(nullptr);
    }
    Q_EMIT rootChanged();
}

void FocusScroller::follow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    // Otherwise focus changes in the former window would still arrive.
    disconnect(m_focusConnection);
    m_window = window;
    if (m_window)
        m_focusConnection =
            connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusScroller::focusMoved);
}

void FocusScroller::focusMoved()
{
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    // An item is not its own ancestor, so focus on the root itself scrolls nothing.
    if (focused && m_root && m_root->isAncestorOf(focused))
        reveal(focused);
}

void FocusScroller::reveal(QQuickItem* item)
{
    // Innermost first: an outer area then scrolls to where the inner one has put the item.
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->inherits("QQuickFlickable"))
            revealIn(above, item);
    }
}
