#include "l10n/l10n.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"
#include "store/titletext.h"
#include "store/repeatrule.h"

#include <QScopeGuard>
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
                // A to-do ticked off here while sync was off is completed there too.
                QList<QUuid> behind;
                for (const Entry& entry : std::as_const(m_items)) {
                    if (!entry.completed || (entry.done && entry.reminderId))
                        behind.append(entry.id);
                }
                mirrorAll(behind);
                // The to-dos other programs made show at once, not at the next change of a list.
                reconcile();
            },
            Qt::QueuedConnection);
    });
}

void EntryStore::mirror(const QUuid& id)
{
    mirrorAll({id});
}

void EntryStore::mirrorAll(const QList<QUuid>& ids)
{
    if (!m_syncing || !m_database || ids.isEmpty())
        return;
    QHash<QUuid, qsizetype> rows;
    rows.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        rows.insert(m_items.at(i).id, i);

    struct Write
    {
        QUuid id;
        Reminder reminder;
    };
    QList<Write> writes;
    QStringList fresh;
    m_database->beginBatch();
    const auto endBatch = qScopeGuard([this] { m_database->endBatch(); });
    std::optional<std::optional<ReminderCalendar>> listForNew; // looked up once, when first needed
    for (const QUuid& id : ids) {
        const qsizetype row = rows.value(id, -1);
        if (row < 0)
            continue;
        const Entry& found = m_items.at(row);
        std::optional<Reminder> reminder;
        QStringList candidates;
        if (found.reminderId)
            candidates.append(*found.reminderId);
        if (!candidates.contains(ownReminderIdentifier(id)))
            candidates.append(ownReminderIdentifier(id));
        bool unreadable = false;
        for (const QString& candidate : std::as_const(candidates)) {
            CalendarItem item = m_database->calendarItem(candidate);
            if (item.kind == CalendarItem::Kind::Reminder) {
                reminder = std::move(item.reminder);
                break;
            }
            if (item.kind == CalendarItem::Kind::Unreadable) {
                // A new reminder now would leave a second copy behind once the file reads again.
                mirrorFailed(id, item.error);
                unreadable = true;
                break;
            }
        }
        if (unreadable)
            continue;
        if (!reminder) {
            if (!listForNew) {
                std::optional<ReminderCalendar> list;
                const QString chosen = m_preferences.reminderList();
                if (!chosen.isEmpty()) {
                    list = m_database->calendar(chosen);
                    if (list && !list->allowsContentModifications)
                        list.reset();
                }
                if (!list)
                    list = m_database->defaultCalendarForNewReminders();
                listForNew = list;
            }
            if (!*listForNew) {
                mirrorFailed(id, m_l10n.string(QStringLiteral(
                                     "No writable reminder list was found. Add a list folder to Brisvale "
                                     "Reminder's reminders folder (todoman can read the same lists).")));
                continue;
            }
            reminder = m_database->newReminder();
            reminder->calendarItemIdentifier = ownReminderIdentifier(id);
            reminder->calendarIdentifier = (*listForNew)->identifier;
            fresh.append(reminder->calendarItemIdentifier);
        }
        reminder->title = displayTitle(found, m_l10n);
        // An exact moment: a floating time would move with the time zone the list is read in.
        reminder->dueDateComponents = DueDateComponents::utcFromMoment(found.due);
        // A series stopped here loses its rule; a finished one keeps it, and so does a rule this app
        // cannot read, which it never took up.
        if (found.repeat) {
            reminder->recurrence = found.repeat;
            // An occurrence ticked off elsewhere has moved on here: the next one is open.
            reminder->completed = found.completed;
        } else if (!found.completed && liveRepeat(reminder->recurrence, found.due)) {
            reminder->recurrence.reset();
        }
        // Only a tick is written: an open entry leaves a to-do completed elsewhere as it is, until
        // reconcile reads it back.
        if (found.done)
            reminder->completed = true;
        writes.append({id, std::move(*reminder)});
    }

    // The new reminders are noted before any is stored, all at once.
    if (!fresh.isEmpty()) {
        if (const QString error = m_database->noteUnconfirmed(fresh); !error.isEmpty()) {
            writes.removeIf([&](const Write& write) {
                if (!fresh.contains(write.reminder.calendarItemIdentifier))
                    return false;
                mirrorFailed(write.id, error);
                return true;
            });
        }
    }
    QList<Reminder> reminders;
    reminders.reserve(writes.size());
    for (const Write& write : std::as_const(writes))
        reminders.append(write.reminder);
    const QStringList errors = m_database->saveAll(reminders);
    QStringList written;
    bool relinked = false;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        Write& write = writes[i];
        write.reminder = reminders.at(i);
        if (const QString error = errors.value(i); !error.isEmpty()) {
            mirrorFailed(write.id, error);
            continue;
        }
        Entry& entry = m_items[rows.value(write.id)];
        if (entry.reminderId != write.reminder.calendarItemIdentifier) {
            entry.reminderId = write.reminder.calendarItemIdentifier;
            relinked = true;
        }
        written.append(write.reminder.calendarItemIdentifier);
        m_unmirrored.remove(write.id);
    }
    if (written.isEmpty())
        return;
    if (relinked)
        listChanged();
    // Confirmed only once the links are stored.
    saveChanges();
    m_database->confirmReminders(written);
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
    mirrorAll(behind);
}

void EntryStore::settleUnconfirmedReminders()
{
    const QStringList unconfirmed = m_database->unconfirmedReminders();
    if (unconfirmed.isEmpty())
        return;
    QStringList settled;
    QList<QUuid> rewrite;
    bool linked = false;
    for (const QString& identifier : unconfirmed) {
        const CalendarItem item = m_database->calendarItem(identifier);
        // Decided once the file reads again.
        if (item.kind == CalendarItem::Kind::Unreadable)
            continue;
        const auto refers = std::find_if(m_items.cbegin(), m_items.cend(), [&identifier](const Entry& entry) {
            return entry.reminderId == identifier;
        });
        if (refers != m_items.cend()) {
            // Linked, but the entry may have changed after its reminder was written: the entry's
            // state is the newer one. Confirmed by the rewrite.
            if (isReminder(item))
                rewrite.append(refers->id);
            else
                settled.append(identifier);
            continue;
        }
        const auto owner = std::find_if(m_items.begin(), m_items.end(), [&identifier](const Entry& entry) {
            return ownReminderIdentifier(entry.id) == identifier;
        });
        if (!isReminder(item)) {
            // Never written, or not a reminder of this program.
            settled.append(identifier);
        } else if (owner != m_items.end() &&
                   (!owner->reminderId || !isReminder(m_database->calendarItem(*owner->reminderId)))) {
            // The entry's own reminder, stored while its link was not.
            owner->reminderId = identifier;
            linked = true;
            settled.append(identifier);
        } else {
            // Its entry was never stored, was deleted before the reminder was, or has a reminder
            // of its own: nothing refers to this one, so it would stay open in every to-do
            // program for good.
            const QString error = m_database->remove(item.reminder);
            if (error.isEmpty())
                settled.append(identifier);
            else
                setMessage(error);
        }
    }
    if (linked) {
        listChanged();
        saveChanges();
    }
    if (!settled.isEmpty())
        m_database->confirmReminders(settled);
    mirrorAll(rewrite);
}

void EntryStore::reconcile()
{
    if (!m_syncing || !m_database ||
        m_database->authorizationStatus() != RemindersDatabase::AuthorizationStatus::FullAccess)
        return;
    // However many items the round brought: one save and one announcement.
    const ChangeSet changes(*this);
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
        // An untitled to-do and an untitled entry agree, although the entry shows "Timer".
        const bool titleDiffers = displayTitle(entry, m_l10n) != remoteTitle && entry.title != remoteTitle;
        const bool repeatDiffers = remoteRepeat != entry.repeat;
        if (std::abs(due - entry.due) < 1.0 && !titleDiffers && !repeatDiffers && remoteDone == entry.completed &&
            reminder.completed == entry.done)
            continue;

        const bool moved = std::abs(due - entry.due) >= 1.0;
        if (titleDiffers)
            entry.title = remoteTitle;
        if (moved)
            entry.due = due;
        if (repeatDiffers)
            entry.repeat = remoteRepeat;
        entry.completed = remoteDone;
        entry.done = reminder.completed;
        // An occurrence done elsewhere: the series goes on from the next one, written back.
        if (entry.completed && entry.repeat) {
            if (advanceRepeating(entry, std::max(now, entry.due))) {
                entry.completed = false;
                entry.done = false;
                movedOn.append(entry.id);
            }
        }
        if (!entry.completed)
            schedule(m_items.at(i));
        else if (!reminder.completed && !moved)
            // Its own moment passed while the app was not running: the alert is still owed, and
            // the notification centre delivers one whose moment passed at once. The heads-up is late.
            m_center.removePendingRequests({NotificationIds::advanceRequest(entry.id)});
        else
            m_center.removePendingRequests(NotificationIds::allRequests(entry.id));
        changed = true;
    }

    if (changed)
        listChanged();
    if (m_otherTodos)
        importTodos();
    mirrorAll(movedOn);
    if (missing.isEmpty())
        return;
    QStringList identifiers;
    for (const Entry& entry : std::as_const(m_items)) {
        if (missing.contains(entry.id))
            identifiers += NotificationIds::allRequests(entry.id);
    }
    m_center.removePendingRequests(identifiers);
    m_center.removeDeliveredNotifications(identifiers);
    m_items.removeIf([&missing](const Entry& entry) { return missing.contains(entry.id); });
    listChanged();
}

QUuid EntryStore::importedEntryId(const QString& reminderId)
{
    // Any fixed name space will do; this one is only ever used here.
    static const QUuid space(QStringLiteral("{5b7e2c1a-9d3f-4e8b-a6c0-1f2d3e4b5a69}"));
    return QUuid::createUuidV5(space, reminderId);
}

bool EntryStore::isImported(const Entry& entry)
{
    return entry.reminderId && entry.id == importedEntryId(*entry.reminderId);
}

void EntryStore::importTodos()
{
    // Reminders that have an entry, or are being written for one.
    QSet<QString> known;
    QSet<QUuid> ids;
    known.reserve(m_items.size() * 2);
    ids.reserve(m_items.size());
    for (const Entry& entry : std::as_const(m_items)) {
        ids.insert(entry.id);
        known.insert(ownReminderIdentifier(entry.id));
        if (entry.reminderId)
            known.insert(*entry.reminderId);
    }
    for (const QString& identifier : m_database->unconfirmedReminders())
        known.insert(identifier);

    const Moment now = m_clock.now();
    bool added = false;
    for (const Reminder& reminder : m_database->allReminders()) {
        // A to-do without a time of day names no moment to alert at.
        if (reminder.completed || !reminder.dueDateComponents || reminder.dueIsDate ||
            known.contains(reminder.calendarItemIdentifier))
            continue;
        const std::optional<Moment> due = reminder.dueDateComponents->toMoment();
        const QUuid id = importedEntryId(reminder.calendarItemIdentifier);
        if (!due || !std::isfinite(due->referenceSeconds()) || ids.contains(id))
            continue;
        Entry entry;
        entry.id = id;
        entry.title = TitleText::stored(reminder.title.value_or(QString()));
        entry.duration = std::max(0.0, *due - now);
        entry.due = *due;
        entry.repeat = liveRepeat(reminder.recurrence, *due);
        // Overdue but open: shown as expired, so that it can be marked done; a series moves on.
        entry.completed = *due <= now && !entry.repeat;
        entry.reminderId = reminder.calendarItemIdentifier;
        m_items.append(entry);
        ids.insert(id);
        known.insert(reminder.calendarItemIdentifier);
        if (!entry.completed)
            schedule(entry);
        added = true;
    }
    if (added)
        listChanged();
}

void EntryStore::dropImported()
{
    QSet<QUuid> imported;
    QStringList identifiers;
    for (const Entry& entry : std::as_const(m_items)) {
        if (isImported(entry)) {
            imported.insert(entry.id);
            identifiers += NotificationIds::allRequests(entry.id);
        }
    }
    if (imported.isEmpty())
        return;
    // Only the entries go: the to-dos stay, they belong to the programs that made them.
    m_center.removePendingRequests(identifiers);
    m_center.removeDeliveredNotifications(identifiers);
    m_items.removeIf([&imported](const Entry& entry) { return imported.contains(entry.id); });
    for (const QUuid& id : std::as_const(imported))
        m_unmirrored.remove(id);
    listChanged();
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
