/*
 * Checks that entries and their reminders stay in step in both directions. Calls on the store have
 * to show up in the in-memory database; edits made straight in database->reminders play another
 * program and reach the entries when reconcile runs. init gives each test fresh objects and a
 * store that is already syncing, and makeStore builds a further store on the same defaults, as a
 * restart would. Results are read from the entries, the message, the notification centre and
 * counts of writes and saves. Turning sync on may finish in the event loop, so tests wait for it
 * with QTRY macros.
 */
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "memoryreminders.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/notificationids.h"
#include "store/preferences.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

namespace {
const QString allowAccess = QStringLiteral("Brisvale Reminder could not open its reminder lists. Check that "
                                           "its reminders folder can be read and written.");
const QString chooseList =
    QStringLiteral("No writable reminder list was found. Add a list folder to Brisvale Reminder's reminders "
                   "folder (todoman can read the same lists).");
} // namespace

class TestReminderSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemoryDefaults> defaults;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<L10n> l10n;
    std::unique_ptr<RecordingNotificationCenter> center;
    std::unique_ptr<MemoryReminders> database;
    std::unique_ptr<ManualClock> clock;
    // Declared last and therefore destroyed first, as it is handed references to the objects above
    // and a bare pointer to the database.
    std::unique_ptr<EntryStore> store;

    // The setting is in place before the store is built, so the store starts with it. Entries
    // survive the exchange because both stores use the same defaults. When a store already exists,
    // the new one is constructed before the old one goes; a test that needs a gap between them
    // calls store.reset() first.
    void makeStore(bool syncing)
    {
        defaults->values.insert(PreferenceKeys::sync, syncing);
        store = std::make_unique<EntryStore>(*defaults, *center, *l10n, *clock);
        store->setRemindersDatabase(database.get());
    }
    // The entry has to be linked, since the optional is read unchecked. An id the database does
    // not hold gives a default Reminder, not a failure.
    Reminder reminderOf(const Entry& entry) const { return database->reminders.value(*entry.reminderId); }
    Entry entryAt(qsizetype i) const { return store->items().at(i); }
    // The local time of a moment, as a reminder's due date shows it.
    static QDateTime local(Moment moment)
    {
        // Rounds down to the whole second that a reminder can hold, so a moment ending in .25
        // loses the quarter.
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(moment.unixSeconds())),
                                             Qt::LocalTime);
    }
    static QDateTime dueOf(const Reminder& reminder)
    {
        return reminder.dueDateComponents->toMoment()->toDateTime().toLocalTime();
    }

private Q_SLOTS:
    // Built in the order of their needs: preferences takes defaults, l10n takes preferences, and
    // makeStore needs the lot. Full access and the writable list home are the normal state from
    // which tests depart.
    void init()
    {
        defaults = std::make_unique<MemoryDefaults>();
        preferences = std::make_unique<Preferences>(*defaults);
        l10n = std::make_unique<L10n>(*preferences, QStringList{QStringLiteral("en-US")},
                                      QStringLiteral("en_US"));
        center = std::make_unique<RecordingNotificationCenter>();
        database = std::make_unique<MemoryReminders>();
        database->status = RemindersDatabase::AuthorizationStatus::FullAccess;
        database->addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        clock = std::make_unique<ManualClock>();
        makeStore(true);
    }
    // Runs after each test, failed ones too. init replaces the objects one at a time, so a store
    // left alive would go on referring to destroyed defaults.
    void cleanup() { store.reset(); }

    void turningOnAsksForAccessAndAppliesTheAnswer_data()
    {
        // grant and error set the answer to the access request; message is what the store should
        // then report. An error's own text takes the place of the general advice.
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("granted") << true << QString() << QString();
        QTest::newRow("refused") << false << QString() << allowAccess;
        QTest::newRow("failed") << false << QStringLiteral("Disk on fire") << QStringLiteral("Disk on fire");
    }
    void turningOnAsksForAccessAndAppliesTheAnswer()
    {
        QFETCH(bool, grant);
        QFETCH(QString, error);
        QFETCH(QString, message);
        // Starts over with sync off, so that the two adds make no reminders and whatever exists
        // later came from turning it on.
        makeStore(false);
        store->add(QStringLiteral("Tea"), 600);
        store->add(QString(), 30);
        // After 60 seconds the 30-second entry has expired and the 600-second one has not, which
        // gives one entry of each kind.
        clock->advance(60);
        store->completeExpired();
        // Holding the answer back makes the time between request and answer observable;
        // answerAccessRequest then lets it go.
        database->deferAccessAnswer = true;
        database->grantAccess = grant;
        database->accessError = error;

        QSignalSpy syncingChanged(store.get(), &EntryStore::syncingChanged);
        store->setSyncEnabled(true);
        QCOMPARE(database->accessRequests, 1);
        QVERIFY2(!store->syncing(), "the toggle stays off while the request is open");
        database->answerAccessRequest();
        QTRY_COMPARE(syncingChanged.count(), 1);
        QCOMPARE(store->syncing(), grant);

        QCOMPARE(defaults->values.value(PreferenceKeys::sync), QVariant(grant));
        QCOMPARE(store->message(), l10n->string(message));
        // Only the active entry is mirrored on turning on.
        QCOMPARE(database->reminders.size(), grant ? 1 : 0);
        QCOMPARE(entryAt(0).reminderId.has_value(), grant);
        QVERIFY(!entryAt(1).reminderId);
    }

    void turningOffFreezesTheLinks()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        const QString reminderId = *store->entry(entry.id)->reminderId;
        store->setSyncEnabled(false);
        QVERIFY(!store->syncing());
        QCOMPARE(defaults->values.value(PreferenceKeys::sync), QVariant(false));

        // Two directions are tried: a rename must not reach the reminder, and a missing reminder
        // must not delete the entry, as it would while syncing. The link itself stays for later.
        store->rename(entry.id, QStringLiteral("Coffee"));
        QCOMPARE(database->reminders.value(reminderId).title, QStringLiteral("Tea"));
        database->reminders.clear();
        store->reconcile();
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->entry(entry.id)->reminderId, reminderId);
    }

    void turningOnAgainUpdatesInsteadOfCopying()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        store->setSyncEnabled(false);
        store->rename(entry.id, QStringLiteral("Coffee"));
        store->setSyncEnabled(true);
        QTRY_VERIFY(store->syncing());
        // One reminder, not two: the link kept while sync was off leads back to the old reminder,
        // which takes the new title.
        QCOMPARE(database->reminders.size(), 1);
        QCOMPARE(reminderOf(entryAt(0)).title, QStringLiteral("Coffee"));
    }

    void newReminderGoesIntoTheChosenList_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedList");
        QTest::newRow("default list") << QString() << QStringLiteral("home");
        QTest::newRow("chosen list") << QStringLiteral("work") << QStringLiteral("work");
        // The list shared is added as not writable, and gone is not added at all. Either way the
        // default list takes the reminder, and the entry does not go unlinked.
        QTest::newRow("read-only list") << QStringLiteral("shared") << QStringLiteral("home");
        QTest::newRow("deleted list") << QStringLiteral("gone") << QStringLiteral("home");
    }
    void newReminderGoesIntoTheChosenList()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expectedList);
        database->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        database->addCalendar(QStringLiteral("shared"), QStringLiteral("Shared"), false);
        preferences->setReminderList(chosen);
        // The fractions carry over: .75 plus 90.5 seconds gives a due of 800000091.25, while the
        // reminder holds whole seconds. That is why dueOf is compared with the entry's due as
        // rounded down by local.
        clock->set(Moment::fromReferenceSeconds(800000000.75));

        const Entry entry = store->add(QString(), 90.5);
        const Entry stored = *store->entry(entry.id);
        QVERIFY(stored.reminderId);
        const Reminder reminder = reminderOf(stored);
        QCOMPARE(reminder.calendarIdentifier, expectedList);
        QCOMPARE(reminder.title, QStringLiteral("Timer"));
        // An exact moment, which reads the same in any time zone.
        QCOMPARE(reminder.dueDateComponents->timeZone, QTimeZone::utc());
        QCOMPARE(dueOf(reminder), local(entry.due));
        QCOMPARE(store->message(), QString());
    }

    void noWritableListLeavesTheEntryUnlinked()
    {
        // The default has to go as well, or the database would still name a list to write to. Zero
        // saves shows that the store gives up before trying, yet the entry itself is kept.
        database->calendars.clear();
        database->defaultCalendar.clear();
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        QCOMPARE(store->message(), l10n->string(chooseList));
        QVERIFY(!store->entry(entry.id)->reminderId);
        QCOMPARE(database->saves, 0);
    }

    void renameUpdatesTheReminderInItsList()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        const QString reminderId = *store->entry(entry.id)->reminderId;
        // Another list is chosen after the reminder was made. The choice counts for new reminders,
        // so the rename leaves this one in home. The blank title reaches the reminder as Timer.
        database->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        preferences->setReminderList(QStringLiteral("work"));
        store->rename(entry.id, QStringLiteral("  "));
        QCOMPARE(database->reminders.size(), 1);
        QCOMPARE(store->entry(entry.id)->reminderId, reminderId);
        QCOMPARE(database->reminders.value(reminderId).title, QStringLiteral("Timer"));
        QCOMPARE(database->reminders.value(reminderId).calendarIdentifier, QStringLiteral("home"));
    }

    // What a missing reminder leads to depends on who finds it: mirroring an edit makes a new
    // reminder and moves the link to it, whereas reconcile takes the absence as a deletion and
    // drops the entry.
    void mirrorOfADanglingLinkMakesANewReminder()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        database->reminders.clear();
        store->rename(entry.id, QStringLiteral("Coffee"));
        QCOMPARE(database->reminders.size(), 1);
        QCOMPARE(*store->entry(entry.id)->reminderId, database->reminders.firstKey());
    }

    void mirrorFailuresLeaveTheEntryAlone_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("save fails") << false;
        QTest::newRow("reminder unreadable") << true;
    }
    void mirrorFailuresLeaveTheEntryAlone()
    {
        QFETCH(bool, unreadable);
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        const QString reminderId = *store->entry(entry.id)->reminderId;
        if (unreadable)
            database->unreadable.insert(reminderId, QStringLiteral("damaged"));
        else
            database->failSavesWith = QStringLiteral("damaged");
        const int saves = database->saves;
        store->rename(entry.id, QStringLiteral("Coffee"));
        QCOMPARE(store->message(), QStringLiteral("damaged"));
        QCOMPARE(store->entry(entry.id)->reminderId, reminderId);
        // A damaged file is not replaced by a second copy.
        QCOMPARE(database->reminders.size(), 1);
        // The counter counts attempts. A failing save raises it by one; with an unreadable
        // reminder it stays, because the store stops before writing over what it could not read.
        QCOMPARE(database->saves, unreadable ? saves : saves + 1);
    }

    void reconcileReadsChangesBack_data()
    {
        // title and completed set up the entry, the remote columns are what the other program left
        // behind, and the expected ones are what reconcile has to make of it. saved tells whether
        // the defaults are written at all.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QVariant>("remoteTitle"); // null: the reminder has none
        QTest::addColumn<QVariant>("remoteDue");   // seconds from now; null: no due date
        QTest::addColumn<bool>("remoteCompleted");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<double>("expectedDue"); // seconds from now
        QTest::addColumn<bool>("expectedCompleted");
        QTest::addColumn<bool>("saved");

        // The entries fall due 600.5 seconds from now; the reminder holds whole seconds.
        const QVariant none;
        const QString timer = QStringLiteral("Timer");
        // Two differences here must not count as edits: 600.0 against 600.5 seconds, and the title
        // Timer against an empty one, since Timer is what an untitled entry shows in its reminder.
        QTest::newRow("as mirrored") << QString() << false << QVariant(timer) << QVariant(600.0) << false
                                     << QString() << 600.5 << false << false;
        QTest::newRow("ticked before due") << QString() << false << QVariant(timer) << QVariant(600.0) << true
                                           << QString() << 600.5 << true << true;
        // 29.5 seconds off counts as a move, and the entry takes the reminder's whole second,
        // 630.0. In the next row 601.0 is half a second off 600.5, so the entry keeps its
        // fraction.
        QTest::newRow("moved 30 seconds") << QString() << false << QVariant(timer) << QVariant(630.0) << false
                                          << QString() << 630.0 << false << true;
        QTest::newRow("moved under a second") << QString() << false << QVariant(timer) << QVariant(601.0)
                                              << false << QString() << 600.5 << false << false;
        // A missing due date changes nothing in the entry, and nothing is saved. A missing title,
        // further down, is treated differently and empties the entry's title.
        QTest::newRow("due date removed")
            << QString() << false << QVariant(timer) << none << false << QString() << 600.5 << false << false;
        QTest::newRow("moved into the past") << QString() << false << QVariant(timer) << QVariant(-10.0)
                                             << false << QString() << -10.0 << true << true;
        QTest::newRow("retitled") << QStringLiteral("Tea") << false << QVariant(QStringLiteral("Coffee"))
                                  << QVariant(600.0) << false << QStringLiteral("Coffee") << 600.5 << false
                                  << true;
        QTest::newRow("retitled to empty") << QStringLiteral("Tea") << false << QVariant(QString())
                                           << QVariant(600.0) << false << QString() << 600.5 << false << true;
        QTest::newRow("title removed") << QStringLiteral("Tea") << false << none << QVariant(600.0) << false
                                       << QString() << 600.5 << false << true;
        // Unticking makes the entry active again while its due lies ahead. In the next row the due
        // has passed, so the entry ends completed even though the reminder is open.
        QTest::newRow("reopened, due ahead") << QString() << true << QVariant(timer) << QVariant(600.0)
                                             << false << QString() << 600.5 << false << true;
        QTest::newRow("reopened, due passed") << QString() << true << QVariant(timer) << QVariant(-60.0)
                                              << false << QString() << -60.0 << true << true;
    }
    void reconcileReadsChangesBack()
    {
        QFETCH(QString, title);
        QFETCH(bool, completed);
        QFETCH(QVariant, remoteTitle);
        QFETCH(QVariant, remoteDue);
        QFETCH(bool, remoteCompleted);
        QFETCH(QString, expectedTitle);
        QFETCH(double, expectedDue);
        QFETCH(bool, expectedCompleted);
        QFETCH(bool, saved);

        // A whole second as now keeps the offsets exact: now + 600.0 is then a moment that the
        // reminder can hold without rounding.
        clock->set(Moment::fromReferenceSeconds(800000000.0));
        const Entry entry = store->add(title, 600.5);
        const Moment now = clock->now();
        if (completed) {
            // Ticked earlier in the other program and read back.
            Reminder ticked = reminderOf(*store->entry(entry.id));
            ticked.completed = true;
            database->reminders.insert(ticked.calendarItemIdentifier, ticked);
            store->reconcile();
            QVERIFY(store->entry(entry.id)->completed);
        }
        Reminder remote = reminderOf(*store->entry(entry.id));
        remote.title = remoteTitle.isNull() ? std::nullopt : std::optional<QString>(remoteTitle.toString());
        remote.dueDateComponents.reset();
        if (!remoteDue.isNull())
            remote.dueDateComponents = DueDateComponents::floatingFromMoment(now + remoteDue.toDouble());
        remote.completed = remoteCompleted;
        database->reminders.insert(remote.calendarItemIdentifier, remote);
        // Forgets what add and the earlier reconcile did, so that the counts below belong to the
        // one reconcile under test.
        center->calls.clear();
        const int writes = defaults->writes;

        store->reconcile();

        const Entry after = *store->entry(entry.id);
        QCOMPARE(after.title, expectedTitle);
        QCOMPARE(after.due - now, expectedDue);
        QCOMPARE(after.completed, expectedCompleted);
        QCOMPARE(after.duration, 600.5);
        QCOMPARE(defaults->writes > writes, saved);
        const QString due = NotificationIds::dueRequest(entry.id);
        if (expectedCompleted) {
            QVERIFY(!center->pending.contains(due));
            QVERIFY(!center->pending.contains(NotificationIds::advanceRequest(entry.id)));
        } else {
            QVERIFY(center->pending.contains(due));
            // The clock has not moved since now was taken, so the seconds until the trigger equal
            // the expected due offset, 630.0 in the row that moves it by 30 seconds.
            QCOMPARE(center->pending.value(due).triggerSeconds, expectedDue);
            QCOMPARE(center->pending.value(due).body,
                     expectedTitle.isEmpty() ? QStringLiteral("Timer") : expectedTitle);
        }
        // When nothing changed there are no calls at all, not even one that schedules the same
        // request again.
        if (!saved)
            QVERIFY(center->calls.isEmpty());
        // Delivered alerts stay when the reminder is ticked.
        for (const RecordingNotificationCenter::Call& call : std::as_const(center->calls))
            QVERIFY(call.operation != QStringLiteral("removeDelivered"));
    }

    // The app was not running when an entry fell due: the first reconcile at the next start marks
    // it done, and its alert stays owed (the centre delivers it at once); a tick elsewhere drops it.
    void anEntryDueWhileNotRunningKeepsItsAlert_data()
    {
        QTest::addColumn<bool>("tickedElsewhere");
        QTest::newRow("fell due") << false;
        QTest::newRow("ticked elsewhere") << true;
    }
    void anEntryDueWhileNotRunningKeepsItsAlert()
    {
        QFETCH(bool, tickedElsewhere);
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        QVERIFY(center->pending.contains(NotificationIds::advanceRequest(entry.id)));
        if (tickedElsewhere) {
            Reminder ticked = reminderOf(*store->entry(entry.id));
            ticked.completed = true;
            database->reminders.insert(ticked.calendarItemIdentifier, ticked);
        }
        // The store goes before the clock moves, so that no store is there to expire the entry.
        // After 900 seconds the entry is 300 seconds overdue, and the new store meets it in that
        // state.
        store.reset();
        clock->advance(900);
        makeStore(true);

        store->reconcile();

        QVERIFY(store->entry(entry.id)->completed);
        // Falling due keeps the due request pending, while a tick takes it away. The advance
        // request goes in both rows.
        QCOMPARE(center->pending.contains(NotificationIds::dueRequest(entry.id)), !tickedElsewhere);
        QVERIFY(!center->pending.contains(NotificationIds::advanceRequest(entry.id)));
    }

    void anHourThatRepeatsReadsBackUnchanged_data()
    {
        // Clocks in Copenhagen go back at 03:00 on 25 October 2026: 02:00 to 03:00 happens twice.
        QTest::addColumn<QDateTime>("now");
        // With the ten-minute timer the first row falls due at 00:20 UTC, 02:20 summer time, and
        // the second at 01:20 UTC, 02:20 winter time: two moments an hour apart with one local
        // reading.
        QTest::newRow("first 02:10") << QDateTime(QDate(2026, 10, 25), QTime(0, 10), Qt::UTC);
        QTest::newRow("second 02:10") << QDateTime(QDate(2026, 10, 25), QTime(1, 10), Qt::UTC);
    }
    void anHourThatRepeatsReadsBackUnchanged()
    {
        QFETCH(QDateTime, now);
        clock->set(Moment::fromDateTime(now));
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        // Written in UTC, the reminder names one moment even where the local hour repeats.
        QCOMPARE(reminderOf(*store->entry(entry.id)).dueDateComponents->hour, now.time().hour());
        store->reconcile();
        QVERIFY(!store->entry(entry.id)->completed);
        QCOMPARE(store->entry(entry.id)->due, entry.due);
        QVERIFY(center->pending.contains(NotificationIds::dueRequest(entry.id)));
        // A floating 02:10 as older versions wrote it still means the entry's own occurrence.
        Reminder older = reminderOf(*store->entry(entry.id));
        // Without a zone both rows hold the same 02:20, so the components alone cannot tell which
        // moment is meant, and the entry's own due has to decide. The check for hour 2 needs the
        // test to run in a zone with Copenhagen's clocks.
        older.dueDateComponents = DueDateComponents::floatingFromMoment(entry.due);
        QCOMPARE(older.dueDateComponents->hour, 2);
        database->reminders[*entry.reminderId] = older;
        store->reconcile();
        QCOMPARE(store->entry(entry.id)->due, entry.due);
    }

    void reconcileDeletesEntriesWhoseReminderIsGone()
    {
        // Five ways a link can stand: reminder present, removed, id taken by another kind of item,
        // unreadable, and no link because the save failed. The second and third mean deletion; an
        // unreadable reminder still exists, and an entry without a link has nothing to miss.
        const Entry kept = store->add(QStringLiteral("Kept"), 600);
        const Entry deleted = store->add(QStringLiteral("Deleted"), 600);
        const Entry replaced = store->add(QStringLiteral("Now an event"), 600);
        const Entry damaged = store->add(QStringLiteral("Damaged"), 600);
        database->failSavesWith = QStringLiteral("full");
        const Entry unlinked = store->add(QStringLiteral("Unlinked"), 600);
        database->failSavesWith.clear();
        QVERIFY(!store->entry(unlinked.id)->reminderId);

        database->reminders.remove(*store->entry(deleted.id)->reminderId);
        database->otherItems.insert(*store->entry(replaced.id)->reminderId);
        database->unreadable.insert(*store->entry(damaged.id)->reminderId, QStringLiteral("half written"));
        center->calls.clear();

        store->reconcile();

        QStringList titles;
        for (const Entry& entry : store->items())
            titles.append(entry.title);
        QCOMPARE(titles, (QStringList{QStringLiteral("Kept"), QStringLiteral("Damaged"),
                                      QStringLiteral("Unlinked")}));
        // Removals are gathered: the requests of both deleted entries go out in one call for
        // pending and one for delivered, in the order of the list.
        const QStringList identifiers =
            NotificationIds::allRequests(deleted.id) + NotificationIds::allRequests(replaced.id);
        QCOMPARE(center->calls.size(), 2);
        QCOMPARE(center->calls.at(0).operation, QStringLiteral("removePending"));
        QCOMPARE(center->calls.at(0).identifiers, identifiers);
        QCOMPARE(center->calls.at(1).operation, QStringLiteral("removeDelivered"));
        QCOMPARE(center->calls.at(1).identifiers, identifiers);
        QVERIFY(center->pending.contains(NotificationIds::dueRequest(kept.id)));
        QVERIFY(center->pending.contains(NotificationIds::dueRequest(damaged.id)));
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(deleted.id)));
    }

    void reconcileNeedsSyncingAndFullAccess_data()
    {
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<RemindersDatabase::AuthorizationStatus>("status");
        QTest::newRow("syncing off") << false << RemindersDatabase::AuthorizationStatus::FullAccess;
        QTest::newRow("access denied") << true << RemindersDatabase::AuthorizationStatus::Denied;
        QTest::newRow("not asked yet") << true << RemindersDatabase::AuthorizationStatus::NotDetermined;
    }
    void reconcileNeedsSyncingAndFullAccess()
    {
        QFETCH(bool, syncing);
        QFETCH(RemindersDatabase::AuthorizationStatus, status);
        store->add(QStringLiteral("Tea"), 600);
        // An empty database would look like a deletion if reconcile went by it. Without sync or
        // full access the absence proves nothing, so the entry has to stay.
        database->reminders.clear();
        makeStore(syncing);
        database->status = status;
        store->reconcile();
        QCOMPARE(store->items().size(), 1);
    }

    void deleteRemovesTheReminders_data()
    {
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("failure");
        QTest::newRow("removed") << true << QString();
        QTest::newRow("removal fails") << true << QStringLiteral("read-only");
        QTest::newRow("syncing off") << false << QString();
    }
    void deleteRemovesTheReminders()
    {
        QFETCH(bool, syncing);
        QFETCH(QString, failure);
        const Entry first = store->add(QStringLiteral("One"), 600);
        const Entry second = store->add(QStringLiteral("Two"), 600);
        const Entry kept = store->add(QStringLiteral("Kept"), 600);
        if (!syncing)
            store->setSyncEnabled(false);
        database->failRemovesWith = failure;

        store->remove({first.id, second.id});

        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->message(), failure);
        // Both removals are tried even when the first fails, so two are counted; one reminder
        // remains on success and three on failure. The entries go in each row: a failure is shown
        // in the message and does not bring them back.
        QCOMPARE(database->removals, syncing ? 2 : 0);
        QCOMPARE(database->reminders.size(), syncing && failure.isEmpty() ? 1 : 3);
        QVERIFY(database->reminders.contains(*store->entry(kept.id)->reminderId));
    }

    // One save of the list, one announcement and one note before and after, however many entries
    // a change set mirrors or reads back.
    void aChangeSetSavesAndAnnouncesOnce()
    {
        makeStore(false);
        for (int i = 0; i < 40; ++i)
            store->add(QStringLiteral("Entry %1").arg(i), 600 + i);
        QSignalSpy itemsChanged(store.get(), &EntryStore::itemsChanged);
        int writes = defaults->writes;
        store->setSyncEnabled(true);
        QTRY_VERIFY(store->syncing());
        QCOMPARE(database->reminders.size(), 40);
        // The list and the "sync" setting.
        QCOMPARE(defaults->writes - writes, 2);
        QCOMPARE(itemsChanged.count(), 1);
        QCOMPARE(database->notes, 1);
        QCOMPARE(database->confirmations, 1);
        QVERIFY(database->unconfirmed.isEmpty());

        for (Reminder& reminder : database->reminders)
            reminder.title = reminder.title.value() + QStringLiteral(" (edited)");
        itemsChanged.clear();
        writes = defaults->writes;
        store->reconcile();
        QCOMPARE(itemsChanged.count(), 1);
        QCOMPARE(defaults->writes - writes, 1);
        for (const Entry& entry : store->items())
            QVERIFY(entry.title.endsWith(QStringLiteral(" (edited)")));

        // Another reconcile over unchanged reminders must neither write nor announce, or reading
        // would cause changes of its own.
        itemsChanged.clear();
        writes = defaults->writes;
        store->reconcile();
        QCOMPARE(itemsChanged.count(), 0);
        QCOMPARE(defaults->writes, writes);
    }

    void toDosOfOtherProgramsBecomeEntries()
    {
        const Moment now = clock->now();
        // Puts a to-do straight into the database. Without dueIn it has no due date; dateOnly
        // marks the due as a date without a time.
        const auto todo = [&](const QString& uid, std::optional<double> dueIn, bool completed = false,
                              bool dateOnly = false) {
            Reminder reminder;
            reminder.calendarItemIdentifier = uid;
            reminder.calendarIdentifier = QStringLiteral("home");
            reminder.title = uid;
            if (dueIn)
                reminder.dueDateComponents = DueDateComponents::utcFromMoment(now + *dueIn);
            reminder.completed = completed;
            reminder.dueIsDate = dateOnly;
            database->reminders.insert(uid, reminder);
        };
        // Of these five, soon and overdue become entries. A to-do without a due date, one already
        // ticked and one due on a whole day are passed over.
        todo(QStringLiteral("soon"), 3600);
        todo(QStringLiteral("overdue"), -3600);
        todo(QStringLiteral("no due"), std::nullopt);
        todo(QStringLiteral("ticked"), 3600, true);
        todo(QStringLiteral("all day"), 3600, false, true);
        // Own is added while sync is off, so that turning it on has two jobs: linking Own and
        // taking in the others. With the two imports that makes three entries.
        store->setSyncEnabled(false);
        const Entry own = store->add(QStringLiteral("Own"), 600);
        QSignalSpy itemsChanged(store.get(), &EntryStore::itemsChanged);

        // Turning sync on shows them at once: one announcement for the link and one for the round.
        store->setSyncEnabled(true);
        QTRY_VERIFY(store->syncing());
        QCOMPARE(itemsChanged.count(), 2);
        QCOMPARE(store->items().size(), 3);
        // The entry's id is worked out from the to-do's uid alone, so a later read finds the same
        // entry instead of making a copy.
        const Entry soon = *store->entry(EntryStore::importedEntryId(QStringLiteral("soon")));
        QCOMPARE(soon.title, QStringLiteral("soon"));
        QCOMPARE(soon.reminderId, QStringLiteral("soon"));
        QCOMPARE(soon.due - now, 3600.0);
        QVERIFY(!soon.completed);
        QVERIFY(EntryStore::isImported(soon));
        QVERIFY(!EntryStore::isImported(*store->entry(own.id)));
        QCOMPARE(center->pending.value(NotificationIds::dueRequest(soon.id)).body, QStringLiteral("soon"));
        QVERIFY(center->pending.contains(NotificationIds::advanceRequest(soon.id)));
        const Entry overdue = *store->entry(EntryStore::importedEntryId(QStringLiteral("overdue")));
        QVERIFY2(overdue.completed && !overdue.done, "shown as expired, so that it can be marked done");
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(overdue.id)));

        // Read again: the same entries, no copies.
        itemsChanged.clear();
        store->reconcile();
        QCOMPARE(store->items().size(), 3);
        QCOMPARE(itemsChanged.count(), 0);

        // The switch takes them away, leaving the to-dos, and brings them back.
        preferences->setOtherTodos(false);
        // The imported entries leave at once, without a reconcile. The six reminders checked below
        // are the five above and the one made for Own.
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->items().at(0).id, own.id);
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(soon.id)));
        QCOMPARE(database->reminders.size(), 6);
        store->reconcile();
        QCOMPARE(store->items().size(), 1);
        preferences->setOtherTodos(true);
        QCOMPARE(store->items().size(), 3);
        QVERIFY(center->pending.contains(NotificationIds::dueRequest(soon.id)));
    }

    void markDoneCompletesTheEntryAndItsReminder_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("syncing");
        QTest::newRow("active") << false << true;
        QTest::newRow("after it went off") << true << true;
        QTest::newRow("not syncing") << false << false;
    }
    void markDoneCompletesTheEntryAndItsReminder()
    {
        QFETCH(bool, expired);
        QFETCH(bool, syncing);
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        if (expired) {
            clock->advance(601);
            store->completeExpired();
        }
        // Turned off after the add, so the entry keeps a link to a reminder that markDone must
        // leave alone.
        if (!syncing)
            store->setSyncEnabled(false);
        center->calls.clear();

        store->markDone(entry.id);

        const Entry after = *store->entry(entry.id);
        QVERIFY(after.completed);
        QVERIFY(after.done);
        QCOMPARE(center->pending.size(), 0);
        // True if a call of the given kind named the entry's due request. markDone takes away the
        // delivered alert too, unlike a tick read back by reconcile, which leaves it.
        const auto removed = [&](const QString& operation) {
            for (const RecordingNotificationCenter::Call& call : std::as_const(center->calls)) {
                if (call.operation == operation &&
                    call.identifiers.contains(NotificationIds::dueRequest(entry.id)))
                    return true;
            }
            return false;
        };
        QVERIFY(removed(QStringLiteral("removePending")));
        QVERIFY2(removed(QStringLiteral("removeDelivered")), "the alert on screen goes too");
        QCOMPARE(reminderOf(after).completed, syncing);
        QVERIFY(database->unconfirmed.isEmpty());

        // Read back, the done entry stays done; reopened elsewhere it counts down again.
        if (!syncing)
            return;
        store->reconcile();
        QVERIFY(store->entry(entry.id)->done);
        Reminder reopened = reminderOf(after);
        reopened.completed = false;
        database->reminders.insert(reopened.calendarItemIdentifier, reopened);
        store->reconcile();
        QVERIFY(!store->entry(entry.id)->done);
        // Reopening clears done, but completed still follows the clock: the expired entry remains
        // completed without a request, while the active one counts down and has its due request
        // again.
        QCOMPARE(store->entry(entry.id)->completed, expired);
        QCOMPARE(center->pending.contains(NotificationIds::dueRequest(entry.id)), !expired);
    }

    void doneWhileSyncWasOffIsWrittenWhenItComesOn()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        store->setSyncEnabled(false);
        store->markDone(entry.id);
        QVERIFY(!reminderOf(*store->entry(entry.id)).completed);
        store->setSyncEnabled(true);
        // Turning sync on has to carry the tick over before the next reconcile. Were the reminder
        // still open, reconcile would read it as reopened and clear done.
        QTRY_VERIFY(reminderOf(*store->entry(entry.id)).completed);
        store->reconcile();
        QVERIFY(store->entry(entry.id)->done);
    }

    // Here both flags are set, unlike for an entry that merely falls due, which becomes completed
    // but not done.
    void aToDoTickedElsewhereShowsAsDone()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 600);
        Reminder ticked = reminderOf(*store->entry(entry.id));
        ticked.completed = true;
        database->reminders.insert(ticked.calendarItemIdentifier, ticked);
        store->reconcile();
        QVERIFY(store->entry(entry.id)->completed);
        QVERIFY(store->entry(entry.id)->done);
    }
};

QTEST_GUILESS_MAIN(TestReminderSync)
#include "tst_remindersync.moc"
