/*
 * Defines the logging category that the sync code reports to.
 */
#include "caldavlog.h"

Q_LOGGING_CATEGORY(lcCalDav, "brisvale.caldav")
