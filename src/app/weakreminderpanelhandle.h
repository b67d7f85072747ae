#pragma once

#include "trayview/panelwindow.h"

#include <QPointer>

// Lets the outside-click monitor reach the panel without keeping it alive.
struct WeakReminderPanelHandle
{
    QPointer<PanelWindow> panel;
};
