#pragma once

#include <QLoggingCategory>

// What the running app reports about itself goes through these, so QT_LOGGING_RULES can silence
// or widen each part ("brisvale.notifications.debug=true"). What a command prints for its user is
// not logging and stays plain text on stdout and stderr.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcPanel)
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)
Q_DECLARE_LOGGING_CATEGORY(lcTray)
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
