/*
 * Keeps calendars and reminders in plain containers and answers from them, counting the calls that
 * request or change something so that a test can check them. Access requests go through one stored
 * callback, m_pendingAnswer, which is answered either at once or when the test calls
 * answerAccessRequest(). Failures are switched on by setting an error string, which save() or
 * remove() then returns instead of touching the data.
 */
#include "memoryreminders.h"

void MemoryReminders::requestFullAccess(std::function<void(bool, const QString&)> completion)
{
    ++accessRequests;
    m_pendingAnswer = std::move(completion);
    if (!deferAccessAnswer)
        answerAccessRequest();
}

void MemoryReminders::answerAccessRequest()
{
    if (!m_pendingAnswer)
        return;
    status = grantAccess ? AuthorizationStatus::FullAccess : AuthorizationStatus::Denied;
    // The callback is taken out and the member cleared before the call, so a completion that
    // requests access again can store a new callback without losing it afterwards.
    auto answer = std::move(m_pendingAnswer);
    m_pendingAnswer = nullptr;
    answer(grantAccess, accessError);
}

CalendarItem MemoryReminders::calendarItem(const QString& identifier)
{
    CalendarItem item;
    // The first match wins: an identifier listed in both unreadable and reminders is reported as
    // unreadable. An unknown one returns the item with its default kind.
    if (unreadable.contains(identifier)) {
        item.kind = CalendarItem::Kind::Unreadable;
        item.error = unreadable.value(identifier);
    } else if (otherItems.contains(identifier)) {
        item.kind = CalendarItem::Kind::Other;
    } else if (reminders.contains(identifier)) {
        item.kind = CalendarItem::Kind::Reminder;
        item.reminder = reminders.value(identifier);
    }
    return item;
}

std::optional<ReminderCalendar> MemoryReminders::calendar(const QString& identifier)
{
    for (const ReminderCalendar& c : std::as_const(calendars)) {
        if (c.identifier == identifier)
            return c;
    }
    return std::nullopt;
}

std::optional<ReminderCalendar> MemoryReminders::defaultCalendarForNewReminders()
{
    return defaultCalendar.isEmpty() ? std::nullopt : calendar(defaultCalendar);
}

QString MemoryReminders::save(Reminder& reminder)
{
    ++saves;
    // The attempt is already counted here, but a failing save assigns no identifier and uses up no
    // number.
    if (!failSavesWith.isEmpty())
        return failSavesWith;
    // New reminders get "R1", "R2" and so on, written back into the caller's object, so saving
    // that object again replaces its entry instead of adding a second.
    if (reminder.calendarItemIdentifier.isEmpty())
        reminder.calendarItemIdentifier = QStringLiteral("R%1").arg(m_nextIdentifier++);
    reminders.insert(reminder.calendarItemIdentifier, reminder);
    return QString();
}

QString MemoryReminders::remove(const Reminder& reminder)
{
    ++removals;
    if (!failRemovesWith.isEmpty())
        return failRemovesWith;
    reminders.remove(reminder.calendarItemIdentifier);
    return QString();
}

void MemoryReminders::addCalendar(const QString& identifier, const QString& title, bool writable)
{
    calendars.append({identifier, title, writable});
    if (defaultCalendar.isEmpty() && writable)
        defaultCalendar = identifier;
}

QString MemoryReminders::noteUnconfirmed(const QStringList& identifiers)
{
    ++notes;
    for (const QString& identifier : identifiers) {
        if (!unconfirmed.contains(identifier))
            unconfirmed.append(identifier);
    }
    return QString();
}

void MemoryReminders::confirmReminders(const QStringList& identifiers)
{
    ++confirmations;
    for (const QString& identifier : identifiers)
        unconfirmed.removeAll(identifier);
}
