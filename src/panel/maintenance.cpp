/*
 * Removes entries from the store, the completed ones at once or all of them after a question has
 * been answered. It keeps no copy of the items: the queries read the store, whose change signal is
 * passed on.
 */
#include "maintenance.h"

#include "store/entrystore.h"

#include <algorithm>

Maintenance::Maintenance(EntryStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &EntryStore::itemsChanged, this, &Maintenance::itemsChanged);
}

bool Maintenance::canDeleteExpired() const
{
    return std::any_of(m_store.items().cbegin(), m_store.items().cend(),
                       [](const Entry& entry) { return entry.completed; });
}

bool Maintenance::canDeleteAll() const
{
    return !m_store.items().isEmpty();
}

void Maintenance::deleteExpired()
{
    // The ids are gathered first, so the items are not changed while they are looped over.
    QSet<QUuid> ids;
    for (const Entry& entry : m_store.items()) {
        if (entry.completed)
            ids.insert(entry.id);
    }
    m_store.remove(ids);
}

void Maintenance::requestDeleteAll()
{
    if (m_confirming)
        return;
    m_confirming = true;
    Q_EMIT confirmingChanged();
}

void Maintenance::answerDeleteAll(bool remove)
{
    if (!m_confirming)
        return;
    // Cleared before anything is removed, so a second answer finds no open question and does
    // nothing.
    m_confirming = false;
    Q_EMIT confirmingChanged();
    if (!remove)
        return;
    QSet<QUuid> ids;
    for (const Entry& entry : m_store.items())
        ids.insert(entry.id);
    m_store.remove(ids);
}
