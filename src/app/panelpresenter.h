#pragma once

#include "deferredpanelwindow.h"
#include "store/entry.h"
#include "tray/panelcontent.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <memory>
#include <optional>

class CompositorWatch;
class CountdownClock;
class EntryStore;
class OutsideClickMonitor;
class PanelContent;
class PullGesture;
class QQuickItem;
class TrayBell;

// The panel under the bell: where it hangs, opening and closing it, and telling a click on the
// tray from the click outside that it also is. Its window is cut or translucent as the
// compositor allows.
class PanelPresenter : public QObject
{
    Q_OBJECT
public:
    PanelPresenter(TrayBell& bell, EntryStore& store, CountdownClock& countdown, PullGesture& gesture,
                   QObject* parent = nullptr);
    ~PanelPresenter() override;

    // Once the bell is in the tray: the window's shaping, the compositor and the outside clicks.
    void start();

    // The panel's views; without them the panel does not open.
    void setContent(PanelContent* content) { m_content = content; }
    // Before the panel's views go: their items must not outlive the engine that made them.
    void dropContent() { m_panel.dropContent(); }

    // Opens the panel under the bell: the main panel, or the quick title prompt for entry.
    void present(const std::optional<Entry>& entry, PanelPage page = PanelPage::Reminders);
    // Closes the panel when it shows, opens the main panel otherwise.
    void toggle();
    void hide() { m_panel.hide(); }
    // The panel is showing and holds the main panel, not the quick title prompt.
    bool showsMain() const { return m_panel.isVisible() && !m_lastActiveTitle; }
    // A tray that reports only clicks: the panel opens (or closes) at the click.
    void trayClicked(QPointF position, bool positionKnown, bool toggles);
    // A choice in the bell's menu: the main panel on page, under the bell or else at the pointer,
    // which is by the tray the menu came from.
    void openFromMenu(PanelPage page);
    // The bell docked or moved.
    void bellMoved();
    // Handed to the quick title prompt: names the new timer, or drops it when there is no title.
    void finish(const Entry& entry, const std::optional<QString>& title);

    DeferredPanelWindow& panel() { return m_panel; }
    bool lastActiveTitle() const { return m_lastActiveTitle; }
    qint64 contentGeneration() const { return m_contentGeneration; }
    bool compositorRunning() const;

Q_SIGNALS:
    // A compositor started or stopped: translucent surfaces follow.
    void compositorChanged(bool running);

private:
    void installOutsideClickMonitor();
    // Where a click on a tray that reports only clicks hangs the panel.
    void placeAtClick(QPointF position, bool positionKnown);
    void host(QQuickItem* content);
    bool hangFromBell();
    bool hangAtTopCentre();
    bool hungAtTopCentre() const;
    void place(QSizeF size);
    // The part of the panel's screen it may cover: the work area, where the desktop reserves one.
    std::optional<QRectF> bounds() const;

    TrayBell& m_bell;
    EntryStore& m_store;
    CountdownClock& m_countdown;
    PullGesture& m_gesture;
    DeferredPanelWindow m_panel;
    PanelContent* m_content = nullptr;
    qint64 m_contentGeneration = 0;
    bool m_lastActiveTitle = false;
    std::optional<QPointF> m_topCentre; // where the panel last hung for want of a bell
    // When a click outside last closed the panel: the click on a tray icon that reports only
    // clicks closes it that way before the tray tells us of it.
    QElapsedTimer m_closedByOutsideClick;
    QElapsedTimer m_openedByTrayClick;
    std::unique_ptr<OutsideClickMonitor> m_outsideClickMonitor;
    std::unique_ptr<CompositorWatch> m_compositor;
};
