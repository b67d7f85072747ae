#pragma once

#include "store/duedatecomponents.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct icalcomponent_impl;

// The iCalendar object of one vdir file, read and written with libical. A file usually holds one
// item, but may hold several, each known by its UID; the accessors below read and change the
// selected one (the first, until another is selected). Properties this program does not know are
// kept as they are.
class VTodo
{
public:
    // None when the text is not a complete iCalendar object with an identified item, as when a
    // file is half written or damaged.
    static std::optional<VTodo> parse(const QByteArray& text);
    // A new, open to-do with this UID, stamped now.
    static VTodo create(const QString& uid, const QDateTime& now);

    // Selects each item of the file in turn, once per UID, in file order, and calls visit.
    void forEachItem(const std::function<void()>& visit);
    // Selects the item with this UID; false when there is none.
    bool select(const QString& uid);
    // Takes every component of the selected item out of the file and selects the first item left.
    // False when no item is left, and then the file has nothing worth writing.
    bool removeSelected();

    QString uid() const;
    // Whether the item is a to-do rather than an event or a journal entry.
    bool isTodo() const;

    std::optional<QString> summary() const;
    // A date without a time reads as its midnight; a due time with a zone reads in UTC.
    std::optional<DueDateComponents> due() const;
    // Ticked off (or cancelled) in a to-do program.
    bool completed() const;
    // The RRULE value as libical writes it; none when the item does not repeat.
    std::optional<QString> recurrence() const;

    void setSummary(const QString& summary);
    // Floating components become a floating DUE, to the second; exact ones a UTC DUE, or one in the
    // zone (or as the all-day date) the item already had. A DUE naming the same moment is kept as it is.
    void setDue(const DueDateComponents& due);
    void setCompleted(bool completed, const QDateTime& now);
    // Sets or replaces the RRULE, or with none takes it away; a rule equal to the item's is left
    // exactly as it was written, and so is everything else of its recurrence (EXDATE, RDATE). A
    // repeating item starts at its DUE when it had no DTSTART. While it repeats, a DUE moved by
    // setDue moves its DTSTART along, as to-do programs move a series on to its next occurrence.
    void setRecurrence(const std::optional<QString>& rule);
    // Marks an edit: DTSTAMP, LAST-MODIFIED and SEQUENCE.
    void touch(const QDateTime& now);

    QByteArray toText() const;

private:
    struct Free
    {
        void operator()(icalcomponent_impl* component) const;
    };
    explicit VTodo(icalcomponent_impl* root);
    icalcomponent_impl* item() const { return m_item; }
    void moveStart(double seconds);

    std::unique_ptr<icalcomponent_impl, Free> m_root;
    icalcomponent_impl* m_item = nullptr;
};
