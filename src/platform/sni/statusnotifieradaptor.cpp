#include "statusnotifieradaptor.h"

#include "snistatusitem.h"

StatusNotifierAdaptor::StatusNotifierAdaptor(SniStatusItem& item, QObject* object)
    : QDBusAbstractAdaptor(object), m_item(item)
{
    // Change signals are sent by the item itself, never on every property read.
    setAutoRelaySignals(false);
}

QString StatusNotifierAdaptor::id() const
{
    return SniStatusItem::itemId;
}

QString StatusNotifierAdaptor::title() const
{
    return m_item.title();
}

QString StatusNotifierAdaptor::iconName() const
{
    // Empty on purpose: a host that found a themed icon by name would show it instead of our
    // images, and the countdown lives in the images.
    return QString();
}

SniPixmaps StatusNotifierAdaptor::iconPixmap() const
{
    return m_item.pixmaps();
}

SniToolTip StatusNotifierAdaptor::toolTip() const
{
    return m_item.toolTip();
}

QDBusObjectPath StatusNotifierAdaptor::menu() const
{
    return QDBusObjectPath(m_item.menuPath());
}

QString StatusNotifierAdaptor::label() const
{
    return m_item.label();
}

QString StatusNotifierAdaptor::labelGuide() const
{
    return m_item.labelGuide();
}

void StatusNotifierAdaptor::ContextMenu(int x, int y)
{
    m_item.hostActivated(x, y, false);
}

void StatusNotifierAdaptor::Activate(int x, int y)
{
    m_item.hostActivated(x, y, true);
}

void StatusNotifierAdaptor::SecondaryActivate(int x, int y)
{
    m_item.hostActivated(x, y, false);
}

void StatusNotifierAdaptor::Scroll(int, const QString&)
{
    // Scrolling over the bell does nothing.
}
