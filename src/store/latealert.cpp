/*
 * Grades how late an alert appears and adds the matching notice to its body, which stays as it is
 * when no notice applies.
 */
#include "store/latealert.h"

#include "store/notificationcenter.h"
#include "store/sleeplog.h"

namespace LateAlert {

Lateness judge(Moment due, Moment shown, const SleepLog& sleeps)
{
    // Exactly 60 seconds late is still on time, and so is an alert shown early, whose difference
    // is negative.
    if (!(shown - due > graceSeconds))
        return Lateness::OnTime;
    return sleeps.sleptWithin(due, shown) ? Lateness::LateAsleep : Lateness::Late;
}

QString body(const NotificationRequest& request, Lateness lateness)
{
    const QString& notice = lateness == Lateness::LateAsleep ? request.lateAsleepNotice
                            : lateness == Lateness::Late     ? request.lateNotice
                                                             : QString();
    if (notice.isEmpty())
        return request.body;
    return request.body.isEmpty() ? notice : request.body + u'\n' + notice;
}

} // namespace LateAlert
