/*
 * Puts the tray bell into Qt's accessibility tree through one interface factory. For a window of
 * the bell class the factory makes a button, and for the application object an interface that
 * appends the bells after Qt's own children. The callbacks handed to install() live in a
 * function-local static, and the button calls them on each text query, so a reader that asks again
 * gets the current words. announceChange() prompts it to ask.
 */
#include "bellaccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointF>
#include <QWindow>

namespace {

// Compared with the class name in the window's meta-object, both by inherits() and as the factory
// key. Renaming the window class without this string drops the bell from the tree.
constexpr char bellClass[] = "TrayBellWindow";

// Both callbacks are empty until install() fills them, which is why text() tests each one before
// calling it.
BellAccessibility::Source& source()
{
    static BellAccessibility::Source instance;
    return instance;
}

// Gathered anew on each call, so a child index counted from it holds only until the top-level
// windows change.
QList<QWindow*> bellWindows()
{
    QList<QWindow*> bells;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->inherits(bellClass))
            bells.append(window);
    }
    return bells;
}

class BellInterface : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit BellInterface(QWindow* bell) : QAccessibleObject(bell) {}

    // The cast relies on factory(), which makes this interface just for the bell's class key.
    QWindow* bell() const { return static_cast<QWindow*>(object()); }

    QWindow* window() const override { return bell(); }
    // Must agree with ApplicationWithBell, which lists the bell as its child, so a reader can walk
    // the tree both up and down.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    // The status icon's description is the product's name as written, with the countdown after it.
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // A countdown of "5m" gives "Brisvale Reminder: 5m"; an unset callback or an empty
            // optional gives the bare name.
            const std::optional<QString> countdown =
                source().countdown ? source().countdown() : std::optional<QString>();
            return countdown ? QStringLiteral("Brisvale Reminder: ") + *countdown
                             : QStringLiteral("Brisvale Reminder");
        }
        case QAccessible::Description:
            return source().hint ? source().hint() : QString();
        default:
            return QString();
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !bell()->isExposed();
        return state;
    }

    QRect rect() const override
    {
        const QWindow* w = bell();
        // Accessibility rectangles are in screen coordinates, hence the mapping of the window's
        // own origin.
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the action methods through this cast; without it the button would be shown
        // but could not be pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // A click without a pull: press and release where the pointer would, at the bell's middle.
    void doAction(const QString& name) override
    {
        if (name != pressAction())
            return;
        // Already a screen position, since rect() is global: a 24 by 24 bell at (100, 10) is
        // pressed at (111, 21).
        const QPointF middle = QPointF(rect().center());
        // Both methods are looked up by name at run time, so the bell must keep them invokable
        // with a QPointF and a bool; the compiler does not notice a mismatch.
        QMetaObject::invokeMethod(bell(), "pressed", Q_ARG(QPointF, middle), Q_ARG(bool, false));
        QMetaObject::invokeMethod(bell(), "released", Q_ARG(QPointF, middle), Q_ARG(bool, false));
    }
};

// The application as Qt shows it, with the bell among its windows: Qt lists only the windows that
// carry an accessible root of their own.
class ApplicationWithBell : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + bellWindows().size(); }

    QAccessibleInterface* child(int index) const override
    {
        // Bells are numbered after Qt's own children. With two of those and one bell, index 2 is
        // the bell and index 3 gives null.
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QWindow*> bells = bellWindows();
        return index - own < bells.size() ? QAccessible::queryAccessibleInterface(bells.at(index - own))
                                          : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        // Matched by the window behind the interface, and offset as in child() so that the two
        // methods stay inverse.
        const int bell = static_cast<int>(bellWindows().indexOf(child->object()));
        return bell < 0 ? -1 : QAccessibleApplication::childCount() + bell;
    }
};

// Qt asks with the names of the object's class and its base classes in turn; null passes the
// question on. Qt takes over the returned interface.
QAccessibleInterface* factory(const QString& key, QObject* object)
{
    if (key == QLatin1String(bellClass))
        return new BellInterface(static_cast<QWindow*>(object));
    if (object == qApp && key == QLatin1String("QGuiApplication"))
        return new ApplicationWithBell;
    return nullptr;
}

} // namespace

void BellAccessibility::install(Source given)
{
    source() = std::move(given);
    QAccessible::installFactory(factory);
}

void BellAccessibility::announceChange()
{
    if (!QAccessible::isActive())
        return;
    for (QWindow* bell : bellWindows()) {
        QAccessibleEvent event(bell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}
