/*
 * Keeps the notification center's pending requests in step with the entries: one request for the
 * due moment and, if the preference is on and time allows, another five minutes before it.
 * schedule() decides which requests an entry needs and postRequest() builds and submits them. The
 * reschedule functions run schedule() over m_items, with or without clearing the advance requests
 * first.
 */
#include "l10n/l10n.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/titletext.h"

#include <QPointer>
#include <algorithm>

namespace {
constexpr double advanceLeadSeconds = 300.0;
}

void EntryStore::schedule(const Entry& entry)
{
    const double interval = entry.due - m_clock.now();
    // Dropped before the test, so turning the preference off or moving the due time closer leaves
    // no old early alert. With 420 s to go a new one fires after 120 s; with exactly 300 s none is
    // posted.
    m_center.removePendingRequests({NotificationIds::advanceRequest(entry.id)});
    if (m_preferences.advanceAlert() && interval > advanceLeadSeconds)
        postRequest(entry, NotificationIds::advanceRequest(entry.id), true, interval - advanceLeadSeconds);
    if (interval > 0)
        postRequest(entry, NotificationIds::dueRequest(entry.id), false, std::max(interval, 1.0));
    else
        m_center.removePendingRequests({NotificationIds::dueRequest(entry.id)});
}

void EntryStore::postRequest(const Entry& entry, const QString& identifier, bool advance, double seconds)
{
    NotificationRequest request;
    request.identifier = identifier;
    request.title = advance ? m_l10n.string(QStringLiteral("Reminder in 5 minutes"))
                            : m_l10n.string(QStringLiteral("Reminder"));
    request.body =
        entry.title.isEmpty() ? m_l10n.string(QStringLiteral("Timer")) : TitleText::shown(entry.title);
    request.userInfo = {{NotificationIds::userInfoEntryId, entry.idText()}};
    request.defaultSound = true;
    if (!advance)
        request.categoryIdentifier = NotificationIds::category;
    request.triggerSeconds = seconds;

    // Should the center answer after the store is destroyed, the pointer reads null and the error
    // is dropped.
    QPointer<EntryStore> self(this);
    m_center.add(request, [self](const QString& error) {
        if (!error.isEmpty() && self)
            self->setMessage(error);
    });
}

void EntryStore::rescheduleActive(bool removeAdvance)
{
    if (removeAdvance) {
        QStringList identifiers;
        // Completed and overdue entries are cleared too, though the loop below skips them.
        for (const Entry& entry : std::as_const(m_items))
            identifiers.append(NotificationIds::advanceRequest(entry.id));
        m_center.removePendingRequests(identifiers);
    }
    const Moment now = m_clock.now();
    // schedule() never changes the list, so iterating a copy is only for safety against callers.
    const EntryList entries = m_items;
    for (const Entry& entry : entries) {
        if (!entry.completed && entry.due > now)
            schedule(entry);
    }
}

void EntryStore::resetSchedules()
{
    rescheduleActive(true);
}

void EntryStore::restoreSchedules()
{
    rescheduleActive(false);
}
