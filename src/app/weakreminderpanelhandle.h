#pragma once

#include "trayview/anchoredpanel.h"

#include <QPointer>

// Lets the outside-click monitor reach the panel without keeping it alive.
struct WeakReminderPanelHandle
{
    QPointer<AnchoredPanel> panel;
};
