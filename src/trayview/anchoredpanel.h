#pragma once

#include "trayview/panelwindow.h"

#include <QPointer>
#include <QQuickItem>
#include <memory>

class PanelShadow;
class QQmlEngine;
class QQuickWindow;
class QWindow;

// The one borderless window the panel's views are shown in, kept for the whole run. The window
// and the QML engine are made when the panel first opens, so a run that never opens it never
// loads them. Where a compositor blends windows the window is translucent and wider than the
// sheet by its shadow; where none does, it is cut to the sheet's rounded outline.
class AnchoredPanel : public PanelWindow
{
    Q_OBJECT
public:
    // Picks Qt Quick's software renderer (gradients and shapes, no GL context, a fraction of the
    // memory) unless QT_QUICK_BACKEND says otherwise. The scene graph takes no second choice after
    // its first window: the app calls it before any Qt Quick window, the panel before its own.
    static void chooseRenderer();

    explicit AnchoredPanel(QObject* parent = nullptr);
    ~AnchoredPanel() override;

    QQmlEngine& engine() override;
    QQuickWindow* window() const override { return m_window.get(); }
    QWindow* surface() const override;
    void setEventFilter(QObject* filter) override;
    void setShaper(Shaper shaper) override { m_shaper = std::move(shaper); }
    void setComposited(bool composited) override;
    bool composited() const override { return m_composited; }

    bool isVisible() const override;
    void hide() override;
    void setContent(QQuickItem* item, qint64 generation) override;
    void dropContent() override { delete m_content.data(); }
    void discard(QQuickItem* item) override { delete item; }
    QQuickItem* content() const override { return m_content; }
    QSizeF fittingSize() const override;
    QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void show() override;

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
