#pragma once

#include "store/moment.h"

#include <QString>

class SleepLog;
struct NotificationRequest;

// An alert shown well after its moment says so, so that an old alarm is not taken for a new one.
namespace LateAlert {

// Lateness up to this is only the ordinary delay of timers and servers.
inline constexpr double graceSeconds = 60.0;

enum class Lateness {
    OnTime,
    Late,       // for a reason not known: the app did not run, the clock was set, it was stopped
    LateAsleep, // the computer slept through the moment
};

Lateness judge(Moment due, Moment shown, const SleepLog& sleeps);

// The body to show: the request's own, followed on its own line by the notice that fits, when the
// request carries one.
QString body(const NotificationRequest& request, Lateness lateness);

} // namespace LateAlert
