#include "l10n/l10n.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"
#include "store/repeatrule.h"

#include <algorithm>
#include <cmath>

namespace {

// The title a reminder carries and is compared with: an untitled entry shows as "Timer".
QString displayTitle(const Entry& entry, const L10n& l10n)
{
    return entry.title.isEmpty() ? l10n.string(QStringLiteral("Timer")) : entry.title;
}

// The identifier a new reminder of the entry gets: its own id, so that a reminder stored just
// before a kill, whose link never reached the stored list, is found again by the entry alone.
QString ownReminderIdentifier(const QUuid& id)
{
    return Entry::canonicalIdText(id);
}

std::optional<QString> liveRepeat(const std::optional<QString>& recurrence, Moment due)
{
    const std::optional<RepeatRule> rule = recurrence ? RepeatRule::parse(*recurrence) : std::nullopt;
    if (!rule || !rule->next(due, due))
        return std::nullopt;
    return recurrence;
}

bool isReminder(const CalendarItem& item)
{
    return item.kind == CalendarItem::Kind::Reminder;
}

} // namespace

void EntryStore::setSyncEnabled(bool on)
{
    if (!on) {
        setSyncing(false);
        m_preferences.setSync(false);
        return;
    }
    if (!m_database) {
        setMessage(m_l10n.string(QStringLiteral("Brisvale Reminder could not open its reminder lists. Check "
                                                "that its reminders folder can be read and written.")));
        return;
    }
    // syncing stays as it is until the answer, so the toggle shows off while the request is open.
    m_database->requestFullAccess([this](bool granted, const QString& error) {
        QMetaObject::invokeMethod(
            this,
            [this, granted, error] {
                setSyncing(granted);
                m_preferences.setSync(granted);
                if (!granted) {
                    setMessage(error.isEmpty()
                                   ? m_l10n.string(QStringLiteral(
                                         "Brisvale Reminder could not open its reminder lists. Check that "
                                         "its reminders folder can be read and written."))
                                   : error);
                    return;
                }
                QList<QUuid> active;
                for (const Entry& entry : std::as_const(m_items)) {
                    if (!entry.completed)
                        active.append(entry.id);
                }
                for (const QUuid& id : std::as_const(active))
                    mirror(id);
            },
            Qt::QueuedConnection);
    });
}

void EntryStore::mirror(const QUuid& id)
{
    if (!m_syncing || !m_database)
        return;
    const std::optional<Entry> found = entry(id);
    if (!found)
        return;

    std::optional<Reminder> reminder;
    QStringList candidates;
    if (found->reminderId)
        candidates.append(*found->reminderId);
    if (!candidates.contains(ownReminderIdentifier(id)))
        candidates.append(ownReminderIdentifier(id));
    for (const QString& candidate : std::as_const(candidates)) {
        CalendarItem item = m_database->calendarItem(candidate);
        if (item.kind == CalendarItem::Kind::Reminder) {
            reminder = std::move(item.reminder);
            break;
        }
        if (item.kind == CalendarItem::Kind::Unreadable) {
            // A new reminder now would leave a second copy behind once the file reads again.
            mirrorFailed(id, item.error);
            return;
        }
    }
    if (!reminder) {
        reminder = m_database->newReminder();
        reminder->calendarItemIdentifier = ownReminderIdentifier(id);
        std::optional<ReminderCalendar> list;
        const QString chosen = m_preferences.reminderList();
        if (!chosen.isEmpty()) {
            list = m_database->calendar(chosen);
            if (list && !list->allowsContentModifications)
                list.reset();
        }
        if (!list)
            list = m_database->defaultCalendarForNewReminders();
        if (!list) {
            mirrorFailed(id, m_l10n.string(QStringLiteral(
                                 "No writable reminder list was found. Add a list folder to Brisvale "
                                 "Reminder's reminders folder (todoman can read the same lists).")));
            return;
        }
        reminder->calendarIdentifier = list->identifier;
    }
    reminder->title = displayTitle(*found, m_l10n);
    // An exact moment: a floating time would move with the time zone the list is read in.
    reminder->dueDateComponents = DueDateComponents::utcFromMoment(found->due);
    // A finished series keeps the rule its reminder had; a series stopped here loses it.
    if (found->repeat) {
        reminder->recurrence = found->repeat;
        // An occurrence ticked off elsewhere has moved on here: the next one is open.
        reminder->completed = found->completed;
    }
    else if (!found->completed)
        reminder->recurrence.reset();

    const QString error = m_database->save(*reminder);
    if (!error.isEmpty()) {
        mirrorFailed(id, error);
        return;
    }
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_items[i].reminderId = reminder->calendarItemIdentifier;
    Q_EMIT itemsChanged();
    save();
    m_database->confirmReminder(reminder->calendarItemIdentifier);
    m_unmirrored.remove(id);
    if (m_unmirrored.isEmpty())
        mirrorCaughtUp();
}

void EntryStore::mirrorCaughtUp()
{
    m_mirrorRetry.stop();
    m_mirrorRetry.setInterval(0);
    // The failure text goes, unless a newer message replaced it.
    if (!m_mirrorFailure.isEmpty() && m_message == m_mirrorFailure)
        setMessage(QString());
    m_mirrorFailure.clear();
}

void EntryStore::mirrorFailed(const QUuid& id, const QString& error)
{
    m_unmirrored.insert(id);
    m_mirrorFailure = error;
    setMessage(error);
    // Tried again on a timer, not at the next change: a failed write can itself be a change.
    if (!m_mirrorRetry.isActive()) {
        const int last = m_mirrorRetry.interval();
        m_mirrorRetry.start(last <= 0 ? m_firstMirrorRetryMs : std::min(last * 2, longestMirrorRetryMs));
    }
}

void EntryStore::catchUpMirror(bool again)
{
    if (!m_syncing || !m_database)
        return;
    QList<QUuid> behind;
    QSet<QUuid> present;
    for (const Entry& entry : std::as_const(m_items)) {
        present.insert(entry.id);
        const bool failedBefore = m_unmirrored.contains(entry.id);
        if (failedBefore ? again : (!entry.completed && !entry.reminderId))
            behind.append(entry.id);
    }
    m_unmirrored.intersect(present);
    if (m_unmirrored.isEmpty() && !m_mirrorFailure.isEmpty())
        mirrorCaughtUp();
    for (const QUuid& id : std::as_const(behind))
        mirror(id);
}

void EntryStore::settleUnconfirmedReminders()
{
    bool linked = false;
    for (const QString& identifier : m_database->unconfirmedReminders()) {
        const CalendarItem item = m_database->calendarItem(identifier);
        // Decided once the file reads again.
        if (item.kind == CalendarItem::Kind::Unreadable)
            continue;
        const auto refers = std::find_if(m_items.cbegin(), m_items.cend(), [&identifier](const Entry& entry) {
            return entry.reminderId == identifier;
        });
        if (refers != m_items.cend()) {
            // Linked, but the entry may have changed after its reminder was written: the entry's
            // state is the newer one.
            if (isReminder(item)) {
                const QUuid id = refers->id;
                mirror(id);
            }
            m_database->confirmReminder(identifier);
            continue;
        }
        const auto owner = std::find_if(m_items.begin(), m_items.end(), [&identifier](const Entry& entry) {
            return ownReminderIdentifier(entry.id) == identifier;
        });
        if (!isReminder(item)) {
            // Never written, or not a reminder of this program.
            m_database->confirmReminder(identifier);
        } else if (owner != m_items.end() &&
                   (!owner->reminderId || !isReminder(m_database->calendarItem(*owner->reminderId)))) {
            // The entry's own reminder, stored while its link was not.
            owner->reminderId = identifier;
            linked = true;
            save();
            m_database->confirmReminder(identifier);
        } else {
            // Its entry was never stored, was deleted before the reminder was, or has a reminder
            // of its own: nothing refers to this one, so it would stay open in every to-do
            // program for good.
            const QString error = m_database->remove(item.reminder);
            if (error.isEmpty())
                m_database->confirmReminder(identifier);
            else
                setMessage(error);
        }
    }
    if (linked)
        Q_EMIT itemsChanged();
}

void EntryStore::reconcile()
{
    if (!m_syncing || !m_database ||
        m_database->authorizationStatus() != RemindersDatabase::AuthorizationStatus::FullAccess)
        return;
    settleUnconfirmedReminders();
    catchUpMirror(false);

    QSet<QUuid> missing;
    QList<QUuid> movedOn;
    bool changed = false;
    const Moment now = m_clock.now();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Its reminder still says what the entry said before: the entry is the newer one.
        if (!m_items.at(i).reminderId || m_unmirrored.contains(m_items.at(i).id))
            continue;
        const CalendarItem item = m_database->calendarItem(*m_items.at(i).reminderId);
        if (item.kind == CalendarItem::Kind::Absent || item.kind == CalendarItem::Kind::Other) {
            missing.insert(m_items.at(i).id);
            continue;
        }
        // A file that exists but does not read (half written by a sync tool, damaged) is not a
        // deleted reminder: the entry waits until it reads again.
        if (item.kind == CalendarItem::Kind::Unreadable)
            continue;

        const Reminder& reminder = item.reminder;
        Entry& entry = m_items[i];
        std::optional<Moment> remoteDue;
        // A floating wall-clock time (as older versions wrote) that names the entry's own moment
        // keeps it, also in the hour that repeats when clocks go back, where the fields alone could
        // name the other occurrence. Anything else is read as the moment it names.
        if (reminder.dueDateComponents &&
            (reminder.dueDateComponents->timeZone.isValid() ||
             *reminder.dueDateComponents != DueDateComponents::floatingFromMoment(entry.due)))
            remoteDue = reminder.dueDateComponents->toMoment();
        const Moment due = remoteDue.value_or(entry.due);
        const QString remoteTitle = reminder.title.value_or(QString());
        // The reminder's rule counts while its series goes on past its due moment: a finished
        // series keeps its rule there, and is an ordinary entry here.
        const std::optional<QString> remoteRepeat = liveRepeat(reminder.recurrence, due);
        // A repeating reminder stays open: a due moment passed is the next pass's to move on,
        // and one ticked off elsewhere moves on here.
        const bool remoteDone = reminder.completed || (due <= now && !remoteRepeat);
        const bool titleDiffers = displayTitle(entry, m_l10n) != remoteTitle;
        const bool repeatDiffers = remoteRepeat != entry.repeat;
        if (std::abs(due - entry.due) < 1.0 && !titleDiffers && !repeatDiffers &&
            remoteDone == entry.completed)
            continue;

        if (titleDiffers)
            entry.title = remoteTitle;
        if (std::abs(due - entry.due) >= 1.0)
            entry.due = due;
        if (repeatDiffers)
            entry.repeat = remoteRepeat;
        entry.completed = remoteDone;
        // An occurrence done elsewhere: the series goes on from the next one, written back.
        if (entry.completed && entry.repeat) {
            if (advanceRepeating(entry, std::max(now, entry.due))) {
                entry.completed = false;
                movedOn.append(entry.id);
            }
        }
        Q_EMIT itemsChanged();
        if (!entry.completed)
            schedule(m_items.at(i));
        else
            m_center.removePendingRequests(NotificationIds::allRequests(entry.id));
        changed = true;
    }

    if (missing.isEmpty()) {
        if (changed)
            save();
        for (const QUuid& id : std::as_const(movedOn))
            mirror(id);
        return;
    }
    QStringList identifiers;
    for (const Entry& entry : std::as_const(m_items)) {
        if (missing.contains(entry.id))
            identifiers += NotificationIds::allRequests(entry.id);
    }
    m_center.removePendingRequests(identifiers);
    m_center.removeDeliveredNotifications(identifiers);
    m_items.removeIf([&missing](const Entry& entry) { return missing.contains(entry.id); });
    Q_EMIT itemsChanged();
    save();
    for (const QUuid& id : std::as_const(movedOn))
        mirror(id);
}

void EntryStore::removeMirroredReminders(const QSet<QUuid>& ids)
{
    if (!m_syncing || !m_database || ids.isEmpty())
        return;
    for (const Entry& entry : EntryList(m_items)) {
        if (!ids.contains(entry.id) || !entry.reminderId)
            continue;
        const CalendarItem item = m_database->calendarItem(*entry.reminderId);
        if (item.kind != CalendarItem::Kind::Reminder)
            continue;
        const QString error = m_database->remove(item.reminder);
        if (!error.isEmpty())
            setMessage(error);
    }
}
