#pragma once

#include <QLoggingCategory>

// What the sync engine reports about servers and their answers: "brisvale.caldav".
Q_DECLARE_LOGGING_CATEGORY(lcCalDav)
