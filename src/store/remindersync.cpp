#include "store/timers.h"

void Timers::mirror(const QUuid& id)
{
    if (!m_syncing || !m_database || indexOf(id) < 0)
        return;
}

void Timers::removeMirroredReminders(const QSet<QUuid>& ids)
{
    if (!m_syncing || !m_database || ids.isEmpty())
        return;
}
