#include "accessiblecontrols.h"

#include <QAccessible>
#include <QQuickItem>
#include <private/qaccessiblequickitem_p.h>

namespace {

// Qt Quick's own interface, with the two states it gets wrong here.
class PanelItemInterface : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        // Only what the keyboard reaches can take the focus; Qt Quick says every text can.
        const QAccessible::Role role = this->role();
        if (role == QAccessible::StaticText && !item()->activeFocusOnTab())
            state.focusable = false;
        state.disabled = !item()->isEnabled();
        return state;
    }

    QStringList actionNames() const override
    {
        return item()->isEnabled() ? QAccessibleQuickItem::actionNames() : QStringList();
    }

    void doAction(const QString& name) override
    {
        if (item()->isEnabled())
            QAccessibleQuickItem::doAction(name);
    }
};

// The object behind an item's Accessible properties, which Qt makes a child of its item; only
// items that have one are shown to screen readers, as Qt Quick does.
bool hasAccessibleProperties(const QObject* item)
{
    for (const QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return true;
    }
    return false;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !hasAccessibleProperties(item))
        return nullptr;
    return new PanelItemInterface(item);
}

} // namespace

void AccessibleControls::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
