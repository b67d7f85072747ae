/*
 * Defines each category once; other files use them through the header's declarations.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcApp, "brisvale.app")
Q_LOGGING_CATEGORY(lcPanel, "brisvale.panel")
Q_LOGGING_CATEGORY(lcNotifications, "brisvale.notifications")
Q_LOGGING_CATEGORY(lcTray, "brisvale.tray")
Q_LOGGING_CATEGORY(lcUpdates, "brisvale.updates")
