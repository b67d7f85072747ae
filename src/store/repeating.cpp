#include "store/entrystore.h"
#include "store/remindersdatabase.h"
#include "store/repeatrule.h"

bool EntryStore::advanceRepeating(Entry& entry, Moment after)
{
    const std::optional<RepeatRule> rule = entry.repeat ? RepeatRule::parse(*entry.repeat) : std::nullopt;
    // The next occurrence comes from the rule and the one that fell due, never from the moment
    // the alert was seen, so a series keeps its times however late the app looks.
    const std::optional<RepeatRule::Next> next = rule ? rule->next(entry.due, after) : std::nullopt;
    if (!next) {
        // A finished series, or a rule no longer read: an ordinary entry from here on.
        entry.repeat.reset();
        return false;
    }
    entry.due = next->due;
    entry.repeat = next->rule;
    return true;
}

void EntryStore::stopRepeating(const QUuid& id)
{
    const qsizetype i = indexOf(id);
    if (i < 0 || !m_items.at(i).repeat)
        return;
    // As for a rename: the reminder is to follow, so a kill in between must not read it back.
    if (m_syncing && m_database && m_items.at(i).reminderId) {
        if (const QString error = m_database->noteUnconfirmed(*m_items.at(i).reminderId); !error.isEmpty())
            setMessage(error);
    }
    m_items[i].repeat.reset();
    Q_EMIT itemsChanged();
    save();
    mirror(id);
}
