/*
 * Turns the action chosen on an alert into a change in the store or a request to open the panel.
 * handle finds the entry by its id text, then lets snoozeSeconds decide whether the action is a
 * snooze. An action without a length is compared with Done, and whatever remains opens the panel.
 */
#include "notificationresponses.h"

#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationids.h"

#include <QDateTime>
#include <algorithm>

namespace {
constexpr double fiveMinutes = 300.0;
constexpr double oneHour = 3600.0;
constexpr double oneDay = 86400.0;
} // namespace

std::optional<double> NotificationResponses::snoozeSeconds(const QString& actionIdentifier, Moment now)
{
    if (actionIdentifier == NotificationIds::actionFiveMinutes)
        return fiveMinutes;
    if (actionIdentifier == NotificationIds::actionHour)
        return oneHour;
    if (actionIdentifier != NotificationIds::actionTomorrow)
        return std::nullopt;
    // The same local time on the next calendar day: 23 or 25 hours across a daylight-saving change.
    const QDateTime today = now.toDateTime().toLocalTime();
    const QDateTime tomorrow = today.addDays(1);
    // Without a valid date to subtract from, the snooze falls back to a flat 24 hours.
    if (!tomorrow.isValid())
        return oneDay;
    // Milliseconds become seconds: a 23-hour day gives 82,800,000 ms, so 82800.0.
    return static_cast<double>(tomorrow.toMSecsSinceEpoch() - today.toMSecsSinceEpoch()) / 1000.0;
}

void NotificationResponses::handle(const QString& entryIdText, const QString& actionIdentifier)
{
    const EntryList& items = m_store.items();
    const auto found = std::find_if(items.cbegin(), items.cend(), [&entryIdText](const Entry& entry) {
        return entry.idText() == entryIdText;
    });
    if (found == items.cend())
        return;
    if (const std::optional<double> seconds = snoozeSeconds(actionIdentifier, m_clock.now())) {
        // Copied first, since add may change the list that found points into.
        const QString title = found->title;
        m_store.add(title, *seconds);
        if (m_refreshStatus)
            m_refreshStatus();
    } else if (actionIdentifier == NotificationIds::actionDone) {
        m_store.markDone(found->id);
        if (m_refreshStatus)
            m_refreshStatus();
    } else if (m_openPanel) {
        m_openPanel();
    }
}
