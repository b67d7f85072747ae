#pragma once

#include "store/remindersdatabase.h"

#include <QMap>
#include <QSet>

// A reminders database held in memory, for tests of the core. Tests set its state directly.
class MemoryReminders final : public RemindersDatabase
{
    Q_OBJECT
public:
    AuthorizationStatus authorizationStatus() const override { return status; }
    // Answers at once unless deferAccessAnswer is set; then answerAccessRequest() answers.
    void requestFullAccess(std::function<void(bool, const QString&)> completion) override;
    CalendarItem calendarItem(const QString& identifier) override;
    std::optional<ReminderCalendar> calendar(const QString& identifier) override;
    std::optional<ReminderCalendar> defaultCalendarForNewReminders() override;
    QList<ReminderCalendar> calendarsForReminders() override { return calendars; }
    QList<Reminder> allReminders() override { return reminders.values(); }
    QString noteUnconfirmed(const QStringList& identifiers) override;
    QStringList unconfirmedReminders() override { return unconfirmed; }
    void confirmReminders(const QStringList& identifiers) override;
    QString save(Reminder& reminder) override;
    QString remove(const Reminder& reminder) override;

    void answerAccessRequest();
    void notifyChanged() { Q_EMIT changed(); }
    // Adds a list; the first writable one becomes the default.
    void addCalendar(const QString& identifier, const QString& title, bool writable = true);

    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool grantAccess = true;
    QString accessError;
    bool deferAccessAnswer = false;
    int accessRequests = 0;

    QList<ReminderCalendar> calendars;
    QString defaultCalendar;           // "" for none
    QMap<QString, Reminder> reminders; // by calendar-item identifier
    QSet<QString> otherItems;          // identifiers of items that are not reminders
    QMap<QString, QString> unreadable; // identifier -> error
    QString failSavesWith;
    QString failRemovesWith;
    QStringList unconfirmed;
    int saves = 0;
    int removals = 0;
    int notes = 0; // writes of the unconfirmed note, as a file-backed database makes them
    int confirmations = 0;

private:
    std::function<void(bool, const QString&)> m_pendingAnswer;
    int m_nextIdentifier = 1;
};
