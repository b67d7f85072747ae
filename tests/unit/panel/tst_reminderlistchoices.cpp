#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "memoryreminders.h"
#include "recordingnotificationcenter.h"
#include "reminderlistchoices.h"
#include "store/entrystore.h"
#include "store/preferences.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestReminderListChoices : public QObject
{
    Q_OBJECT

    MemoryDefaults defaults;
    // Members are initialised in declaration order, so the defaults must come before the
    // preferences that take them, and the preferences before the localisation object.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    RecordingNotificationCenter center;
    ManualClock clock;

    // Flattens one role of the top-level rows into a list, so a single comparison checks content,
    // order and row count together.
    static QStringList column(const QAbstractItemModel& model, int role)
    {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.append(model.data(model.index(row, 0), role).toString());
        return values;
    }

private Q_SLOTS:
    void offersDefaultListAndTheWritableLists()
    {
        MemoryReminders database;
        database.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        database.addCalendar(QStringLiteral("shared"), QStringLiteral("Shared"), false);
        database.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        EntryStore store(defaults, center, l10n, clock);
        ReminderListChoices choices(store, database, l10n);
        // Stays attached for the rest of the test, so inconsistent row signals during the later
        // list change are also reported as test failures.
        QAbstractItemModelTester tester(&choices, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(
            column(choices, ReminderListChoices::TitleRole),
            (QStringList{QStringLiteral("Default list"), QStringLiteral("Home"), QStringLiteral("Work")}));
        QCOMPARE(column(choices, ReminderListChoices::IdentifierRole),
                 (QStringList{QString(), QStringLiteral("home"), QStringLiteral("work")}));

        // A list made or removed in another program shows at the next change notification.
        database.addCalendar(QStringLiteral("errands"), QStringLiteral("Errands"));
        // Takes out "home", which was added first. The read-only "shared" stays in the database
        // but still gets no row, leaving the default row, "work" and "errands".
        database.calendars.removeFirst();
        database.notifyChanged();
        QCOMPARE(
            column(choices, Qt::DisplayRole),
            (QStringList{QStringLiteral("Default list"), QStringLiteral("Work"), QStringLiteral("Errands")}));
    }

    void currentIndexFollowsTheStoredChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("nothing stored") << QVariant() << 0;
        QTest::newRow("default list") << QVariant(QString()) << 0;
        // Row 0 is the default list, so the only writable list sits at index 1. An identifier that
        // matches no offered row, whether read-only or deleted, falls back to 0.
        QTest::newRow("a list") << QVariant(QStringLiteral("work")) << 1;
        QTest::newRow("read-only list") << QVariant(QStringLiteral("shared")) << 0;
        QTest::newRow("deleted list") << QVariant(QStringLiteral("gone")) << 0;
    }
    void currentIndexFollowsTheStoredChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, index);
        MemoryReminders database;
        database.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        database.addCalendar(QStringLiteral("shared"), QStringLiteral("Shared"), false);
        // An invalid variant stands for an absent key. It has to be removed explicitly, because an
        // earlier row or test may have left a value in the shared defaults.
        if (stored.isValid())
            defaults.values.insert(PreferenceKeys::reminderList, stored);
        else
            defaults.values.remove(PreferenceKeys::reminderList);
        EntryStore store(defaults, center, l10n, clock);
        ReminderListChoices choices(store, database, l10n);
        QCOMPARE(choices.currentIndex(), index);
    }

    void choosingStoresTheListIdentifier()
    {
        MemoryReminders database;
        database.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        EntryStore store(defaults, center, l10n, clock);
        ReminderListChoices choices(store, database, l10n);
        QSignalSpy changed(&choices, &ReminderListChoices::currentIndexChanged);

        choices.choose(1);
        QCOMPARE(defaults.values.value(PreferenceKeys::reminderList), QVariant(QStringLiteral("work")));
        QCOMPARE(choices.currentIndex(), 1);
        choices.choose(0);
        QCOMPARE(defaults.values.value(PreferenceKeys::reminderList), QVariant(QString()));
        QCOMPARE(choices.currentIndex(), 0);
        // Selection goes from 0 to 1 and back to 0, giving one signal per change.
        QCOMPARE(changed.count(), 2);
        // Only rows 0 and 1 exist, so index 7 is out of range and must leave the stored choice as
        // it was.
        choices.choose(7);
        QCOMPARE(defaults.values.value(PreferenceKeys::reminderList), QVariant(QString()));
    }

    void shownOnlyWhileSyncing()
    {
        MemoryReminders database;
        database.status = RemindersDatabase::AuthorizationStatus::FullAccess;
        defaults.values.insert(PreferenceKeys::sync, false);
        EntryStore store(defaults, center, l10n, clock);
        store.setRemindersDatabase(&database);
        ReminderListChoices choices(store, database, l10n);
        QSignalSpy shown(&choices, &ReminderListChoices::shownChanged);
        QVERIFY(!choices.shown());
        // Access makes the first list, which the picker then offers.
        database.deferAccessAnswer = true;
        store.setSyncEnabled(true);
        database.addCalendar(QStringLiteral("reminders"), QStringLiteral("Reminders"));
        database.answerAccessRequest();
        // Runs the event loop until the picker appears or the wait times out, so the change need
        // not happen inside the answer call.
        QTRY_VERIFY(choices.shown());
        QCOMPARE(shown.count(), 1);
        // The default row plus the list added before access was answered; the test sends no change
        // notification of its own for it.
        QCOMPARE(choices.rowCount(), 2);
        store.setSyncEnabled(false);
        QVERIFY(!choices.shown());
    }

    void defaultListFollowsTheLanguage()
    {
        MemoryReminders database;
        EntryStore store(defaults, center, l10n, clock);
        ReminderListChoices choices(store, database, l10n);
        preferences.setUiLanguage(QStringLiteral("da"));
        l10n.postLanguageChanged();
        QCOMPARE(choices.data(choices.index(0, 0)).toString(), QStringLiteral("Standardliste"));
        // Clears the language override, which returns the title to English and keeps Danish from
        // leaking into later tests through the shared preferences.
        preferences.setUiLanguage(QString());
        l10n.postLanguageChanged();
        QCOMPARE(choices.data(choices.index(0, 0)).toString(), QStringLiteral("Default list"));
    }
};

// Runs the tests under a core application without a GUI, which still supplies the event loop that
// the waiting check needs.
QTEST_GUILESS_MAIN(TestReminderListChoices)
#include "tst_reminderlistchoices.moc"
