#pragma once

#include "store/entry.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

// The page the main panel opens on.
enum class PanelPage { Reminders, NewReminder, Settings };

class QQmlEngine;
class QQuickItem;

// Makes the views the anchored panel shows; a new one at every opening, so each starts afresh.
// The panel takes ownership of what is returned; null means the view could not be made.
class PanelContent
{
public:
    // The sheet's rounded corners: the window is cut and shadowed to them, the views draw them.
    static constexpr double cornerRadius = 18.0;

    virtual ~PanelContent() = default;

    // The main panel, on page. pull begins a pull from the panel's handle at a global position.
    virtual QQuickItem* makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull,
                                  PanelPage page = PanelPage::Reminders) = 0;
    // The quick title prompt for a timer just made. finish takes the title, or none to drop the timer.
    virtual QQuickItem* makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                                       std::function<void(const std::optional<QString>&)> finish) = 0;
    // A compositor started or stopped: the views on screen change their sheet at once.
    virtual void setCompositorRunning(bool /*running*/) {}
};
