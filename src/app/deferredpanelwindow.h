#pragma once

#include "trayview/panelwindow.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

// The panel's window as the tray holds it for the whole run: the real one (Qt Quick, from the
// panel's module) is made when the panel first opens, and goes with its scene and QML engine once
// the panel has stayed closed a while, so a tray that lives all day carries none of it between uses.
class DeferredPanelWindow : public PanelWindow
{
    Q_OBJECT
public:
    using Maker = std::function<std::unique_ptr<PanelWindow>()>;

    explicit DeferredPanelWindow(QObject* parent = nullptr);
    ~DeferredPanelWindow() override;

    // Makes the real window; without one the panel does not open.
    void setMaker(Maker maker) { m_maker = std::move(maker); }
    // How long the panel stays closed before its window and engine go.
    void setReleaseDelay(std::chrono::milliseconds delay) { m_release.setInterval(delay); }
    // Makes the real window now if there is none; false when it cannot be made.
    bool prepare();
    // Whether the real window and its engine exist.
    bool holdsWindow() const { return m_real != nullptr; }

    QQmlEngine& engine() override;
    QQuickWindow* window() const override;
    QWindow* surface() const override;
    void setEventFilter(QObject* filter) override;
    void setShaper(Shaper shaper) override;
    void setComposited(bool composited) override;
    bool composited() const override { return m_composited; }

    bool isVisible() const override;
    void hide() override;
    void setContent(QQuickItem* item, qint64 generation) override;
    void dropContent() override;
    void discard(QQuickItem* item) override;
    QQuickItem* content() const override;
    QSizeF fittingSize() const override;
    QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void show() override;

Q_SIGNALS:
    // The real window and its engine went, the panel having stayed closed.
    void released();

private:
    void release();

    Maker m_maker;
    std::unique_ptr<PanelWindow> m_real;
    QPointer<QObject> m_eventFilter;
    Shaper m_shaper;
    bool m_composited = false;
    QTimer m_release;
};
