#include "focusscroller.h"

#include <QQmlProperty>
#include <QQuickWindow>
#include <algorithm>

namespace {

// Room kept between a revealed control and the edge of its scrolling area, for its focus ring.
constexpr qreal margin = 4.0;

qreal contentYOf(const QQuickItem* flickable)
{
    return flickable->property("contentY").toReal();
}

// The contentY that shows item in flickable with the least scrolling from contentY `from`.
qreal revealedFrom(QQuickItem* flickable, QQuickItem* item, qreal from)
{
    const QRectF shown = item->mapRectToItem(flickable, QRectF(QPointF(0, 0), item->size()))
                             .translated(0, contentYOf(flickable) - from);
    const qreal height = flickable->height();
    qreal shift = 0;
    if (shown.top() < margin)
        shift = shown.top() - margin;
    else if (shown.bottom() > height - margin)
        // A control taller than the area shows its top.
        shift = std::min(shown.bottom() - height + margin, shown.top() - margin);
    if (shift == 0)
        return from;
    const qreal originY = flickable->property("originY").toReal();
    const qreal top = originY - flickable->property("topMargin").toReal();
    const qreal bottom = originY + flickable->property("contentHeight").toReal() +
                         flickable->property("bottomMargin").toReal() - height;
    return std::clamp(from + shift, top, std::max(top, bottom));
}

// Where the area's own bounds would have put `to`: a flickable keeps its content in bounds by
// itself when its size changes, and that is no scroll of the user's.
qreal keptInBounds(const QQuickItem* flickable, qreal to)
{
    const qreal originY = flickable->property("originY").toReal();
    const qreal top = originY - flickable->property("topMargin").toReal();
    const qreal bottom = originY + flickable->property("contentHeight").toReal() +
                         flickable->property("bottomMargin").toReal() - flickable->height();
    return std::clamp(to, top, std::max(top, bottom));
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
    disconnect(m_focusConnection);
    forget();
    m_window = window;
    if (m_window)
        m_focusConnection =
            connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusScroller::focusMoved);
}

void FocusScroller::focusMoved()
{
    forget();
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (focused && m_root && m_root->isAncestorOf(focused))
        reveal(focused);
}

void FocusScroller::reveal(QQuickItem* item)
{
    m_revealed = item;
    // Innermost first: an outer area then scrolls to where the inner one has put the item.
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->inherits("QQuickFlickable"))
            continue;
        const qreal from = contentYOf(above);
        const qreal to = revealedFrom(above, item, from);
        if (to == from)
            continue;
        above->setProperty("contentY", to);
        // The area may have been measured before its layout settled (a page opening for the first
        // time, cards made ahead): the scroll is made again from where it began once its size or
        // its content's changes, so a scroll only a passing size needed does not stay.
        m_scrolls.append({above, from, to});
        connect(above, &QQuickItem::heightChanged, this, &FocusScroller::areaResized);
        for (const char* name : {"contentHeight", "originY"})
            QQmlProperty(above, QString::fromLatin1(name)).connectNotifySignal(this, SLOT(areaResized()));
    }
}

void FocusScroller::areaResized()
{
    if (!m_revealed) {
        forget();
        return;
    }
    for (Scroll& scroll : m_scrolls) {
        if (!scroll.area)
            continue;
        const qreal now = contentYOf(scroll.area);
        // Scrolled since by the user: where they put it stays.
        if (now != scroll.to && now != keptInBounds(scroll.area, scroll.to)) {
            disconnect(scroll.area, nullptr, this, nullptr);
            scroll.area = nullptr;
            continue;
        }
        scroll.to = keptInBounds(scroll.area, revealedFrom(scroll.area, m_revealed, scroll.from));
        if (scroll.to != now)
            scroll.area->setProperty("contentY", scroll.to);
    }
}

void FocusScroller::forget()
{
    for (const Scroll& scroll : std::as_const(m_scrolls))
        if (scroll.area)
            disconnect(scroll.area, nullptr, this, nullptr);
    m_scrolls.clear();
    m_revealed = nullptr;
}
