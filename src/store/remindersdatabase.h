#pragma once

#include "store/duedatecomponents.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A list of reminders.
struct ReminderCalendar
{
    QString identifier;
    QString title;
    bool allowsContentModifications = false;
};

// One reminder as read from the database, or to be saved into it.
struct Reminder
{
    QString calendarItemIdentifier; // "" until it is first saved
    QString calendarIdentifier;     // the list it is in, or goes into
    std::optional<QString> title;
    std::optional<DueDateComponents> dueDateComponents;
    bool completed = false;
    // How it repeats: an RRULE value, exactly as the database has it; none when it does not.
    std::optional<QString> recurrence;
};

// What a calendar-item identifier finds.
struct CalendarItem
{
    enum class Kind {
        Absent,     // nothing has this identifier
        Reminder,   // a reminder, in reminder
        Other,      // an item that is not a reminder
        Unreadable, // something that may be the item exists but cannot be read now; error says why
    };
    Kind kind = Kind::Absent;
    Reminder reminder;
    QString error;
};

// The reminders database that entries are mirrored into.
class RemindersDatabase : public QObject
{
    Q_OBJECT
public:
    enum class AuthorizationStatus { NotDetermined, Denied, FullAccess };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // The completion gets the answer and, when a failure refused access, its text for the user.
    // It may run during the call or later, on any thread.
    virtual void requestFullAccess(std::function<void(bool granted, const QString& error)> completion) = 0;

    virtual CalendarItem calendarItem(const QString& identifier) = 0;
    // A reminder in no list yet; nothing is stored until it is saved.
    virtual Reminder newReminder() { return {}; }

    virtual std::optional<ReminderCalendar> calendar(const QString& identifier) = 0;
    virtual std::optional<ReminderCalendar> defaultCalendarForNewReminders() = 0;
    // In the database's own order.
    virtual QList<ReminderCalendar> calendarsForReminders() = 0;

    // Both commit at once and return "" on success, or the failure's text for the user. A saved
    // new reminder gets its calendarItemIdentifier.
    virtual QString save(Reminder& reminder) = 0;
    virtual QString remove(const Reminder& reminder) = 0;

    // An entry and its reminder are stored in two steps, and a kill can fall in between. A
    // database that can tell notes a reminder's identifier before either step: itself for each new
    // reminder before it is stored, and for the store before an entry change that its reminder is
    // to follow. The note stays until the store confirms that both are stored: what is still
    // unconfirmed at start was being written at a kill, and the store links, removes or rewrites it.
    // noteUnconfirmed returns "" or the failure's text for the user.
    virtual QString noteUnconfirmed(const QString& identifier)
    {
        Q_UNUSED(identifier)
        return {};
    }
    virtual QStringList unconfirmedReminders() { return {}; }
    virtual void confirmReminder(const QString& identifier) { Q_UNUSED(identifier) }

Q_SIGNALS:
    // The database changed, through this program or another. Emitted from the event loop, never
    // from inside one of the calls above, so a receiver may call back into the database.
    void changed();
};
