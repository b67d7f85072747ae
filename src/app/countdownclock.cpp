/*
 * Turns the store's entries into one countdown text, driven by a coarse one-second timer. The
 * store's itemsChanged decides whether that timer runs; a tick expires what is due, finds the
 * earliest open entry and emits its time left when the text differs. Nothing follows the store
 * until start() has made the connection.
 */
#include "countdownclock.h"

#include "store/clock.h"
#include "store/entrystore.h"
#include "tray/durationtexts.h"

#include <algorithm>

CountdownClock::CountdownClock(EntryStore& store, const DurationTexts& texts, const Clock& clock,
                               QObject* parent)
    : QObject(parent), m_store(store), m_texts(texts), m_clock(clock)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CountdownClock::refresh);
}

void CountdownClock::start()
{
    connect(&m_store, &EntryStore::itemsChanged, this, &CountdownClock::updateRunning);
    // Entries may have been active before the connection existed, so the state is read once by
    // hand.
    updateRunning();
}

void CountdownClock::updateRunning()
{
    const bool anyActive = std::any_of(m_store.items().cbegin(), m_store.items().cend(),
                                       [](const Entry& entry) { return !entry.completed; });
    // A countdown shown for an entry that was just removed must still be taken down by a tick.
    const bool needed = anyActive || m_label.has_value();
    if (needed && !m_timer.isActive())
        m_timer.start();
    else if (!needed && m_timer.isActive())
        m_timer.stop();
}

void CountdownClock::refresh()
{
    m_store.completeExpired();

    std::optional<Moment> earliest;
    for (const Entry& entry : m_store.items()) {
        if (!entry.completed && (!earliest || entry.due < *earliest))
            earliest = entry.due;
    }

    std::optional<QString> label;
    if (m_store.preferences().countdown() && earliest)
        label = m_texts.durationText(*earliest - m_clock.now());
    if (label != m_label) {
        m_label = label;
        Q_EMIT labelChanged(label);
    }
    // The label may just have become empty, which itemsChanged does not tell; without this check
    // the timer would tick on.
    updateRunning();
}
