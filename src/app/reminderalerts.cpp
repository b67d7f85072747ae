/*
 * Connects the store's notification centre with the code that acts on answers. After listen, an
 * answer passes through the bridge to handleAction and on to m_responses, which changes the store
 * or comes back as panelRequested. applyLanguage offers the actions under the identifiers
 * m_responses compares, so translated wording never affects the handling.
 */
#include "reminderalerts.h"

#include "l10n/l10n.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"

#include <QCoreApplication>
#include <QPointer>

ReminderAlerts::ReminderAlerts(EntryStore& store, L10n& l10n, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_responses(store, clock)
{
    m_responses.setOpenPanel([this] { Q_EMIT panelRequested(); });
}

void ReminderAlerts::setRefreshCountdown(std::function<void()> refresh)
{
    m_responses.setRefreshStatus(std::move(refresh));
}

void ReminderAlerts::listen()
{
    m_bridge.setOwner(this, [this](const QString& entryIdText, const QString& actionIdentifier) {
        handleAction(entryIdText, actionIdentifier);
    });
    m_store.center().setResponseHandler(&m_bridge);
}

void ReminderAlerts::applyLanguage()
{
    NotificationCategory category;
    category.identifier = NotificationIds::category;
    category.actions = {
        {NotificationIds::actionFiveMinutes, m_l10n.string(QStringLiteral("In 5 minutes"))},
        {NotificationIds::actionHour, m_l10n.string(QStringLiteral("In an hour"))},
        {NotificationIds::actionTomorrow, m_l10n.string(QStringLiteral("Tomorrow"))},
        {NotificationIds::actionDone, m_l10n.string(QStringLiteral("Done"))},
    };
    m_store.center().setCategories({category});
    m_store.center().setDefaultActionTitle(m_l10n.string(QStringLiteral("Open")));
}

void ReminderAlerts::prepare()
{
    if (m_prepared)
        return;
    // Set before the request, so a second call neither asks again nor connects the database's
    // changed signal twice.
    m_prepared = true;
    // The answer may arrive after this object is gone; the weak pointer, tested on the main
    // thread, turns it into a no-op.
    QPointer<ReminderAlerts> self(this);
    m_store.center().requestAuthorization([self](bool granted) {
        // The answer may come on any thread; the store is touched on the main thread only.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, granted] {
            if (!self)
                return;
            // Needed on both paths: a refusal shows this text, and a grant compares it with the
            // current message so that only this notice is cleared and an unrelated one stays.
            const QString refusal = self->m_l10n.string(QStringLiteral(
                "Turn on notifications for Brisvale Reminder in your desktop's settings to receive alerts."));
            if (!granted) {
                self->m_store.setMessage(refusal);
                return;
            }
            // Also a late grant, from a notification server that started after the app.
            self->m_store.restoreSchedules();
            if (self->m_store.message() == refusal)
                self->m_store.setMessage(QString());
        });
    });
    // Does not depend on the answer: entries are reconciled even when permission is refused.
    m_store.reconcile();
    if (RemindersDatabase* database = m_store.remindersDatabase())
        connect(database, &RemindersDatabase::changed, &m_store, &EntryStore::reconcile);
}

void ReminderAlerts::handleAction(const QString& entryIdText, const QString& actionIdentifier)
{
    m_responses.handle(entryIdText, actionIdentifier);
}
