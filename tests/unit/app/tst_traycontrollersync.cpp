/*
 * Follows one synced entry from an earlier run into a newly started app, with an in-memory
 * reminders database changed in between. A first store writes two entries and their reminders, and
 * then one reminder is removed and the other retitled. The controller's store must take over both
 * changes during start(), and a later one when the database announces it.
 */
#include "appassembly.h"
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "memoryreminders.h"
#include "recordingnotificationcenter.h"
#include "store/preferences.h"
#include "traycontroller.h"

#include <QTest>

// Start-up reads the reminders database back, and goes on reading it on every change.
class TestTrayControllerSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpReconcilesAndFollowsChanges()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US"));
        RecordingNotificationCenter center;
        ManualClock clock;
        MemoryReminders database;
        // Access, a calendar and the sync preference are in place before the first store adds
        // anything, so its entries get reminders.
        database.status = RemindersDatabase::AuthorizationStatus::FullAccess;
        database.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        defaults.values.insert(PreferenceKeys::sync, true);
        QUuid tea;
        QString teaReminder;
        QString awayReminder;
        {
            // This store is gone before the app is built; only the defaults and the database carry
            // its entries over.
            EntryStore earlier(defaults, center, l10n, clock);
            earlier.setRemindersDatabase(&database);
            tea = earlier.add(QStringLiteral("Tea"), 600).id;
            const QUuid away = earlier.add(QStringLiteral("Deleted while we were away"), 600).id;
            teaReminder = earlier.entry(tea)->reminderId.value_or(QString());
            awayReminder = earlier.entry(away)->reminderId.value_or(QString());
        }
        // The removal succeeds only if the entry really had a reminder, so this checks the setup
        // too.
        QVERIFY(database.reminders.remove(awayReminder));
        Reminder retitled = database.reminders.value(teaReminder);
        retitled.title = QStringLiteral("Green tea");
        database.reminders.insert(retitled.calendarItemIdentifier, retitled);

        AppAssemblyOptions options = AppAssemblyOptions::controllerOnly(defaults, clock, center);
        options.systemUiLanguages = {QStringLiteral("en-US")};
        options.systemLocaleName = QStringLiteral("en_US");
        AppAssembly app(options);
        TrayController& controller = app.controller();
        // The database has to be attached before start(), which does the first reading.
        controller.store().setRemindersDatabase(&database);
        controller.start();
        QCOMPARE(controller.store().items().size(), 1);
        QCOMPARE(controller.store().entry(tea)->title, QStringLiteral("Green tea"));

        retitled.title = QStringLiteral("Mint tea");
        database.reminders.insert(retitled.calendarItemIdentifier, retitled);
        // Inserting changes only the stored data; this call is what tells the store. The title is
        // compared at once, so the update must happen within the call.
        database.notifyChanged();
        QCOMPARE(controller.store().entry(tea)->title, QStringLiteral("Mint tea"));
    }
};

QTEST_GUILESS_MAIN(TestTrayControllerSync)
#include "tst_traycontrollersync.moc"
