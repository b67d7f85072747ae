#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

class QQuickWindow;

// Keeps the control with the keyboard focus in view: when focus moves into a part of a page or a
// list that is scrolled away, every scrolling area around it scrolls, the innermost first, just
// far enough to show it.
class FocusScroller : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item whose window's focus is followed; only focus inside it scrolls anything.
    Q_PROPERTY(QQuickItem* root READ root WRITE setRoot NOTIFY rootChanged)

public:
    explicit FocusScroller(QObject* parent = nullptr);

    QQuickItem* root() const { return m_root; }
    void setRoot(QQuickItem* root);

Q_SIGNALS:
    void rootChanged();

private Q_SLOTS:
    void areaResized();

private:
    // A scroll made to show the focused control, from where the area was before.
    struct Scroll
    {
        QPointer<QQuickItem> area;
        qreal from = 0;
        qreal to = 0;
    };

    void follow(QQuickWindow* window);
    void focusMoved();
    void reveal(QQuickItem* item);
    void forget();

    QPointer<QQuickItem> m_root;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    QPointer<QQuickItem> m_revealed;
    QList<Scroll> m_scrolls; // innermost first
};
