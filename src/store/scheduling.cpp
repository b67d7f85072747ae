/*
 * Turns entries into notification requests and keeps the pending ones in step with the list. An
 * entry can have two requests, a heads-up before it is due and the alarm itself, each found again
 * by an identifier made from the entry's id. schedule() picks which to post or withdraw from the
 * time left, postRequest() fills one in and hands it to the center, and rescheduleActive() repeats
 * this for the unfinished entries still to come.
 */
#include "l10n/iculocale.h"
#include "l10n/l10n.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/titletext.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <unicode/datefmt.h>

namespace {
constexpr double advanceLeadSeconds = 300.0;

// A time of day as the locale writes it short, in the local time zone: "09:15", "9:15 AM".
QString shortTime(Moment moment, const QString& localeName)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(localeName)));
    if (!formatter)
        return moment.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since the epoch, as a double.
    formatter->format(moment.unixSeconds() * 1000.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
} // namespace

// With 420 seconds left, the heads-up is set for 120 and the alarm for 420; with exactly 300 left
// there is no heads-up.
void EntryStore::schedule(const Entry& entry)
{
    const double interval = entry.due - m_clock.now();
    // Withdrawn first, since nothing below does it when the preference is off or the entry has
    // moved too near for a heads-up.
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
    request.triggerSeconds = seconds;
    if (!advance) {
        request.categoryIdentifier = NotificationIds::category;
        // Written now, in the language of the rest of the alert; a heads-up shown late is replaced
        // by its alarm, so only the alarm needs them.
        const QString due = shortTime(entry.due, m_l10n.localeName());
        request.lateNotice = m_l10n.format(QStringLiteral("Due at %@ — shown late"), due);
        request.lateAsleepNotice =
            m_l10n.format(QStringLiteral("Due at %@ — shown late, the computer was asleep"), due);
    }

    // The answer may come after the store is gone; the guarded pointer is then null and the error
    // is dropped.
    QPointer<EntryStore> self(this);
    m_center.add(request, [self](const QString& error) {
        if (!error.isEmpty() && self)
            self->setMessage(error);
    });
}

void EntryStore::rescheduleActive(bool removeAdvance)
{
    // This covers completed and overdue entries too, which the loop below passes over.
    if (removeAdvance) {
        QStringList identifiers;
        for (const Entry& entry : std::as_const(m_items))
            identifiers.append(NotificationIds::advanceRequest(entry.id));
        m_center.removePendingRequests(identifiers);
    }
    const Moment now = m_clock.now();
    // schedule() never changes the list, so iterating a copy is only for safety against callers.
    const EntryList entries = m_items;
    for (const Entry& entry : entries) {
        // schedule() reads the clock again, so an entry that falls due in between has its requests
        // withdrawn there.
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
