/*
 * Runs the app's start-up sequence and then keeps the bell's countdown current. Start-up joins the
 * notification center to the bridge, sets the alert buttons, asks for authorization and works out
 * the first label; after that the store's itemsChanged starts and stops a one-second timer whose
 * ticks expire entries and renew the label. Answers to alerts go from the bridge through
 * handleNotificationAction to m_responses, which can call back here to refresh the label or ask
 * for the panel.
 */
#include "delegate.h"

#include "l10n/l10n.h"
#include "reminderupdates.h"
#include "store/clock.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

Delegate::Delegate(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
                   QObject* parent)
    : QObject(parent), m_l10n(l10n), m_time(clock), m_store(defaults, center, l10n, clock),
      m_responses(m_store, clock), m_durationTexts(l10n, clock)
{
    m_responses.setRefreshStatus([this] { refreshCountdownLabel(); });
    m_responses.setOpenPanel([this] { Q_EMIT panelRequested(); });
    m_clock.setInterval(1000);
    m_clock.setTimerType(Qt::CoarseTimer);
    connect(&m_clock, &QTimer::timeout, this, &Delegate::refreshCountdownLabel);
}

void Delegate::applicationDidFinishLaunching()
{
    if (m_updates)
        m_updates->start();
    // The bridge gets its owner before the center gets the bridge, so even an immediate answer has
    // somewhere to go.
    m_notificationBridge.setOwner(this, [this](const QString& entryIdText, const QString& actionIdentifier) {
        handleNotificationAction(entryIdText, actionIdentifier);
    });
    m_store.center().setDelegate(&m_notificationBridge);
    applyLanguage();
    connect(&m_l10n, &L10n::languageChanged, this, &Delegate::applyLanguage);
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
    // Set before the request goes out, so a second call returns even while the answer is pending;
    // otherwise the database's signal would be connected twice.
    m_reminderServicesPrepared = true;
    // The answer may outlast this object. The pointer turns null then, and it is tested inside the
    // queued call, on the main thread.
    QPointer<Delegate> self(this);
    m_store.center().requestAuthorization([self](bool granted) {
        // The answer may come on any thread; the store is touched only on the main one.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, granted] {
            if (!self)
                return;
            if (granted)
                self->m_store.restoreSchedules();
            else
                self->m_store.setMessage(self->m_l10n.string(QStringLiteral(
                    "Turn on notifications for Brisvale Reminder in System Settings to receive alerts.")));
        });
    });
    // Without waiting for the answer above.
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
    // Starting a running QTimer restarts its interval, so frequent store changes would keep
    // pushing the next tick back without the isActive test.
    if (needed && !m_clock.isActive())
        m_clock.start();
    else if (!needed && m_clock.isActive())
        m_clock.stop();
}

void Delegate::refreshCountdownLabel()
{
    m_store.completeExpired();

    std::optional<Moment> earliest;
    // With open entries due in 90 and 30 seconds the 30 wins; with none open, earliest stays empty
    // and so does the label.
    for (const Entry& entry : m_store.items()) {
        if (!entry.completed && (!earliest || entry.due < *earliest))
            earliest = entry.due;
    }

    std::optional<QString> label;
    if (m_store.preferences().countdown() && earliest)
        label = m_durationTexts.durationText(*earliest - m_time.now());
    if (label != m_currentCountdownLabel) {
        // Stored before the signal, so a slot that reads currentCountdownLabel() sees the new
        // text.
        m_currentCountdownLabel = label;
        Q_EMIT countdownLabelChanged(label);
    }
    updateClockRunning();
}

void Delegate::applyLanguage()
{
    // Action titles are looked up afresh, so the buttons follow the interface language.
    m_store.center().setCategories(
        {{NotificationIds::category,
          {{NotificationIds::actionFiveMinutes, m_l10n.string(QStringLiteral("In 5 minutes"))},
           {NotificationIds::actionHour, m_l10n.string(QStringLiteral("In an hour"))},
           {NotificationIds::actionTomorrow, m_l10n.string(QStringLiteral("Tomorrow"))}}}});
}

void Delegate::handleNotificationAction(const QString& entryIdText, const QString& actionIdentifier)
{
    m_responses.handle(entryIdText, actionIdentifier);
}
