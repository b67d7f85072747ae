#include "delegate.h"

#include "l10n/l10n.h"
#include "reminderupdates.h"
#include "store/clock.h"
#include "store/remindersdatabase.h"

#include <algorithm>

Delegate::Delegate(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
                   QObject* parent)
    : QObject(parent), m_l10n(l10n), m_time(clock), m_store(defaults, center, l10n, clock),
      m_durationTexts(l10n, clock)
{
    m_clock.setInterval(1000);
    m_clock.setTimerType(Qt::CoarseTimer);
    connect(&m_clock, &QTimer::timeout, this, &Delegate::refreshCountdownLabel);
}

void Delegate::applicationDidFinishLaunching()
{
    if (m_updates)
        m_updates->start();
    prepareReminderServices();
    refreshCountdownLabel();
    // The clock sleeps while nothing counts down and wakes when an entry becomes active.
    connect(&m_store, &Timers::itemsChanged, this, &Delegate::updateClockRunning);
    updateClockRunning();
}

void Delegate::prepareReminderServices()
{
    if (m_reminderServicesPrepared)
        return;
    m_reminderServicesPrepared = true;
    m_store.reconcile();
    if (RemindersDatabase* database = m_store.remindersDatabase())
        connect(database, &RemindersDatabase::changed, &m_store, &Timers::reconcile);
}

void Delegate::updateClockRunning()
{
    const bool anyActive = std::any_of(m_store.items().cbegin(), m_store.items().cend(),
                                       [](const Entry& entry) { return !entry.completed; });
    // A countdown shown for an entry that was just removed must still be taken down by a tick.
    const bool needed = anyActive || m_currentCountdownLabel.has_value();
    if (needed && !m_clock.isActive())
        m_clock.start();
    else if (!needed && m_clock.isActive())
        m_clock.stop();
}

void Delegate::refreshCountdownLabel()
{
    m_store.completeExpired();

    std::optional<Moment> earliest;
    for (const Entry& entry : m_store.items()) {
        if (!entry.completed && (!earliest || entry.due < *earliest))
            earliest = entry.due;
    }

    std::optional<QString> label;
    if (m_store.preferences().countdown() && earliest)
        label = m_durationTexts.durationText(*earliest - m_time.now());
    if (label != m_currentCountdownLabel) {
        m_currentCountdownLabel = label;
        Q_EMIT countdownLabelChanged(label);
    }
    updateClockRunning();
}
