#pragma once

#include "store/moment.h"

#include <QString>
#include <functional>
#include <optional>

class Clock;
class EntryStore;

// What an answer to an alert does: a snooze makes a new timer with the entry's title, Done marks
// the entry done, a click opens the panel. Main thread only.
class NotificationResponses
{
public:
    NotificationResponses(EntryStore& store, const Clock& clock) : m_store(store), m_clock(clock) {}

    // Called after a snooze made its entry, so the bell shows the new countdown.
    void setRefreshStatus(std::function<void()> refresh) { m_refreshStatus = std::move(refresh); }
    // Called for a click on an alert: the panel opens with its reminders page.
    void setOpenPanel(std::function<void()> open) { m_openPanel = std::move(open); }

    // An answer for an entry that no longer exists does nothing.
    void handle(const QString& entryIdText, const QString& actionIdentifier);

    // The length of the new timer for a snooze answer at now; none for anything else.
    static std::optional<double> snoozeSeconds(const QString& actionIdentifier, Moment now);

private:
    EntryStore& m_store;
    const Clock& m_clock;
    std::function<void()> m_refreshStatus;
    std::function<void()> m_openPanel;
};
