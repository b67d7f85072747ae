#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <functional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

// The borderless window the panel's views are shown in, as the tray's side sees it. Its Qt Quick
// implementation (AnchoredPanel) lives in the panel's module, which is loaded when the panel is
// first wanted, so this header names no Qt Quick type it would have to know.
class PanelWindow : public QObject
{
    Q_OBJECT
public:
    // Cuts window to the sheet (rect in the window, in points) when cut, else lets the pointer
    // through everywhere but the sheet. The desktop's, given by the app.
    using Shaper = std::function<void(QWindow* window, const QRectF& sheet, double radius, bool cut)>;

    using QObject::QObject;

    virtual QQmlEngine& engine() = 0;
    // Null until the panel first opens.
    virtual QQuickWindow* window() const = 0;
    // The same window as a plain one, for its id and its events.
    virtual QWindow* surface() const = 0;
    // Sees the window's events before the window does, once the window exists.
    virtual void setEventFilter(QObject* filter) = 0;
    virtual void setShaper(Shaper shaper) = 0;
    // Whether a compositor runs; the window follows at once, also while shown.
    virtual void setComposited(bool composited) = 0;
    virtual bool composited() const = 0;

    virtual bool isVisible() const = 0;
    // Hides the window and lets its content go.
    virtual void hide() = 0;
    // Replaces the whole content with item, which the panel owns from now on. Its size is reported
    // at once and after every change, a turn of the event loop later, carrying generation.
    virtual void setContent(QQuickItem* item, qint64 generation) = 0;
    // Deletes the hosted content, while the engine that made it still exists.
    virtual void dropContent() = 0;
    // Deletes an item made for the panel that it will not show.
    virtual void discard(QQuickItem* item) = 0;
    virtual QQuickItem* content() const = 0;
    // The content's own size.
    virtual QSizeF fittingSize() const = 0;
    // The sheet on the screen: the content's rectangle, without the shadow around it.
    virtual QRectF frame() const = 0;
    // Moves and sizes the sheet, and the content with it (which scrolls what does not fit); does
    // nothing when it is there already.
    virtual void setFrame(const QRectF& frame) = 0;
    // Shows the window above the others and gives it the keyboard.
    virtual void show() = 0;

Q_SIGNALS:
    void sizeReported(QSizeF size, qint64 generation);
};
