#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <memory>

class QQmlEngine;
class QQuickWindow;

// The one borderless window the panel's views are shown in, kept for the whole run. The window
// and the QML engine are made when the panel first opens, so a run that never opens it never
// loads them.
class AnchoredPanel : public QObject
{
    Q_OBJECT
public:
    explicit AnchoredPanel(QObject* parent = nullptr);
    ~AnchoredPanel() override;

    QQmlEngine& engine();
    // Null until the panel first opens.
    QQuickWindow* window() const { return m_window.get(); }
    // Sees the window's events before the window does, once the window exists.
    void setEventFilter(QObject* filter);

    bool isVisible() const;
    // Hides the window and lets its content go.
    void orderOut();
    // Replaces the whole content with item, which the panel owns from now on. Its size is reported
    // at once and after every change, a turn of the event loop later, carrying generation.
    void setContent(QQuickItem* item, qint64 generation);
    // Deletes the hosted content, while the engine that made it still exists.
    void dropContent() { delete m_content.data(); }
    QQuickItem* content() const { return m_content; }
    // The content's own size.
    QSizeF fittingSize() const;
    QRectF frame() const;
    // Moves and sizes the window; does nothing when it is there already.
    void setFrame(const QRectF& frame);
    // Shows the window above the others and gives it the keyboard.
    void orderFront();

Q_SIGNALS:
    void sizeReported(QSizeF size, qint64 generation);

private:
    void ensureWindow();
    void reportSize(qint64 generation);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_content;
    QPointer<QObject> m_eventFilter;
};
