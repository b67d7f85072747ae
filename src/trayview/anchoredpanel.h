#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>

class PanelShadow;
class QQmlEngine;
class QQuickWindow;
class QWindow;

// The one borderless window the panel's views are shown in, kept for the whole run. The window
// and the QML engine are made when the panel first opens, so a run that never opens it never
// loads them. Where a compositor blends windows the window is translucent and wider than the
// sheet by its shadow; where none does, it is cut to the sheet's rounded outline.
class AnchoredPanel : public QObject
{
    Q_OBJECT
public:
    // Picks Qt Quick's software renderer (gradients and shapes, no GL context, a fraction of the
    // memory) unless QT_QUICK_BACKEND says otherwise. The scene graph takes no second choice after
    // its first window: the app calls it before any Qt Quick window, the panel before its own.
    static void chooseRenderer();

    // Cuts window to the sheet (rect in the window, in points) when cut, else lets the pointer
    // through everywhere but the sheet. The desktop's, given by the app.
    using Shaper = std::function<void(QWindow* window, const QRectF& sheet, double radius, bool cut)>;

    explicit AnchoredPanel(QObject* parent = nullptr);
    ~AnchoredPanel() override;

    QQmlEngine& engine();
    // Null until the panel first opens.
    QQuickWindow* window() const { return m_window.get(); }
    // Sees the window's events before the window does, once the window exists.
    void setEventFilter(QObject* filter);
    void setShaper(Shaper shaper) { m_shaper = std::move(shaper); }
    // Whether a compositor runs; the window follows at once, also while shown.
    void setComposited(bool composited);
    bool composited() const { return m_composited; }

    bool isVisible() const;
    // Hides the window and lets its content go.
    void hide();
    // Replaces the whole content with item, which the panel owns from now on. Its size is reported
    // at once and after every change, a turn of the event loop later, carrying generation.
    void setContent(QQuickItem* item, qint64 generation);
    // Deletes the hosted content, while the engine that made it still exists.
    void dropContent() { delete m_content.data(); }
    QQuickItem* content() const { return m_content; }
    // The content's own size.
    QSizeF fittingSize() const;
    // The sheet on the screen: the content's rectangle, without the shadow around it.
    QRectF frame() const;
    // Moves and sizes the sheet, and the content with it (which scrolls what does not fit); does
    // nothing when it is there already.
    void setFrame(const QRectF& frame);
    // Shows the window above the others and gives it the keyboard.
    void show();

Q_SIGNALS:
    void sizeReported(QSizeF size, qint64 generation);

private Q_SLOTS:
    void followShadowColor();

private:
    void ensureWindow();
    void reportSize(qint64 generation);
    void layout();

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_content;
    QPointer<QObject> m_eventFilter;
    QPointer<PanelShadow> m_shadow;
    Shaper m_shaper;
    QRectF m_frame;
    bool m_composited = false;
};
