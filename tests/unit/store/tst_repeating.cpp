/*
 * Drives an EntryStore through repeating entries with a hand-set clock and checks what the store,
 * the pending notifications, the saved settings and a mirrored reminder hold afterwards. A test
 * adds an entry, moves f.clock past its due moment and then calls completeExpired, in that order,
 * since the clock decides what is overdue. The two mirror tests also call reconcile to bring the
 * store and the reminder into line. initTestCase sets the zone first, as the expected moments
 * depend on Berlin's offset.
 */
#include "memoryreminders.h"
#include "store/entrylistcodec.h"
#include "store/notificationids.h"
#include "store/repeatrule.h"
#include "storefixture.h"

#include <QTest>
#include <ctime>

// Repeating entries in the store, in Berlin, where 29 March 2026 starts summer time.
namespace {
// Times are given in UTC, so an expected moment is fixed whatever the zone: 09:15 in Berlin is
// 08:15 here before 29 March and 07:15 after it.
Moment at(int month, int day, int hour, int minute)
{
    return Moment::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC));
}
const QString weekdays = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
} // namespace

class TestRepeating : public QObject
{
    Q_OBJECT

    // A weekday series at 09:15 Berlin time from Friday 27 March (08:15 UTC, still winter time).
    static Entry addStandup(StoreFixture& f)
    {
        f.clock.set(at(3, 27, 7, 0));
        return f.store->add(QStringLiteral("Standup"), 900, at(3, 27, 8, 15), weekdays);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void anOccurrenceThatFallsDueMovesOnToTheNext()
    {
        StoreFixture f;
        const Entry made = addStandup(f);
        // From 07:00 to 08:15 is 75 minutes; the trigger is counted in seconds from the clock's
        // present time, not given as a date.
        QCOMPARE(f.center.pending.value(NotificationIds::dueRequest(made.id)).triggerSeconds, 75.0 * 60);

        // Due on Friday; seen a few minutes late, the next is still Monday 09:15, now in summer time.
        f.clock.set(at(3, 27, 8, 20));
        f.store->completeExpired();
        const Entry moved = *f.store->entry(made.id);
        QVERIFY(!moved.completed);
        QCOMPARE(moved.due, at(3, 30, 7, 15));
        QCOMPARE(moved.repeat, weekdays);
        QCOMPARE(moved.duration, 900.0);
        // The next request stands under the same identifier, since the entry keeps its id. Friday
        // 08:20 plus 255300 seconds is Monday 07:15.
        const NotificationRequest next = f.center.pending.value(NotificationIds::dueRequest(made.id));
        QCOMPARE(f.clock.now() + next.triggerSeconds, at(3, 30, 7, 15));
        QCOMPARE(next.body, QStringLiteral("Standup"));
        // Stored as it is now.
        const EntryList stored =
            *EntryListCodec::decode(f.defaults.values.value(QStringLiteral("entries")).toByteArray());
        QCOMPARE(stored.at(0).due, at(3, 30, 7, 15));
        QCOMPARE(stored.at(0).repeat, weekdays);
    }

    void occurrencesMissedWhileAwayArePassedOver()
    {
        StoreFixture f;
        const Entry made = addStandup(f);
        // Back on Wednesday afternoon: Monday's, Tuesday's and Wednesday's are past.
        f.clock.set(at(4, 1, 14, 0));
        f.store->completeExpired();
        // One call goes straight to Thursday, the first occurrence after the clock, without
        // stopping at a date already past.
        QCOMPARE(f.store->entry(made.id)->due, at(4, 2, 7, 15));
    }

    void aFinishedSeriesBecomesAnOrdinaryExpiredEntry()
    {
        StoreFixture f;
        f.clock.set(at(6, 1, 7, 0));
        const Entry made = f.store->add(QStringLiteral("Pills"), 60, at(6, 1, 7, 15),
                                        RepeatRule::daily().withCount(2).text());
        f.clock.set(at(6, 1, 7, 16));
        f.store->completeExpired();
        // COUNT includes the occurrence now waiting, so passing the first of two leaves COUNT=1,
        // which is the last.
        QCOMPARE(f.store->entry(made.id)->repeat, QStringLiteral("FREQ=DAILY;COUNT=1"));
        QCOMPARE(f.store->entry(made.id)->due, at(6, 2, 7, 15));
        f.clock.set(at(6, 2, 7, 16));
        f.store->completeExpired();
        // With no occurrence left the entry is completed instead of moved: it loses its rule and
        // keeps 2 June as its due moment.
        QVERIFY(f.store->entry(made.id)->completed);
        QVERIFY(!f.store->entry(made.id)->repeat);
        QCOMPARE(f.store->entry(made.id)->due, at(6, 2, 7, 15));
    }

    void stoppingLeavesOneLastOccurrence()
    {
        StoreFixture f;
        const Entry made = addStandup(f);
        f.store->stopRepeating(made.id);
        QVERIFY(!f.store->entry(made.id)->repeat);
        // Stopping drops the rule but not the pending request, so the occurrence at 08:15 still
        // stands and then completes like a single entry.
        QVERIFY(f.center.pending.contains(NotificationIds::dueRequest(made.id)));
        f.clock.set(at(3, 27, 8, 20));
        f.store->completeExpired();
        QVERIFY(f.store->entry(made.id)->completed);
        QCOMPARE(f.store->entry(made.id)->due, at(3, 27, 8, 15));
    }

    void deletingEndsTheSeries()
    {
        StoreFixture f;
        const Entry made = addStandup(f);
        f.store->remove({made.id});
        QVERIFY(f.center.pending.isEmpty());
        f.clock.set(at(3, 27, 8, 20));
        // Passing the old due moment must not bring the series back, neither as an entry nor as a
        // request.
        f.store->completeExpired();
        QVERIFY(f.store->items().isEmpty());
        QVERIFY(f.center.pending.isEmpty());
    }

    void theMirrorCarriesTheRuleAndFollowsTheSeries()
    {
        StoreFixture f;
        MemoryReminders database;
        database.status = RemindersDatabase::AuthorizationStatus::FullAccess;
        database.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        f.defaults.values.insert(PreferenceKeys::sync, true);
        EntryStore& store = f.makeStore();
        store.setRemindersDatabase(&database);
        const Entry made = addStandup(f);
        const QString id = *store.entry(made.id)->reminderId;
        QCOMPARE(database.reminders.value(id).recurrence, weekdays);

        // Falls due: the reminder moves on with it, still open.
        f.clock.set(at(3, 27, 8, 16));
        store.completeExpired();
        QCOMPARE(database.reminders.value(id).dueDateComponents->toMoment(), at(3, 30, 7, 15));
        QVERIFY(!database.reminders.value(id).completed);

        // Ticked off in another program without moving on: the series goes on here, and there.
        database.reminders[id].completed = true;
        // The clock still says Friday 08:16, so it is the tick and not the time that uses up
        // Monday's occurrence. The entry moves from 30 to 31 March, and the new date and open
        // state are written back to the reminder.
        store.reconcile();
        QVERIFY(!store.entry(made.id)->completed);
        QCOMPARE(store.entry(made.id)->due, at(3, 31, 7, 15));
        QVERIFY(!database.reminders.value(id).completed);
        QCOMPARE(database.reminders.value(id).dueDateComponents->toMoment(), at(3, 31, 7, 15));

        // A rule changed there is taken here.
        database.reminders[id].recurrence = QStringLiteral("FREQ=DAILY");
        store.reconcile();
        QCOMPARE(store.entry(made.id)->repeat, QStringLiteral("FREQ=DAILY"));

        // Stopped here: the reminder loses its rule.
        store.stopRepeating(made.id);
        QVERIFY(!database.reminders.value(id).recurrence);

        // The rule taken away there: the series stops here.
        database.reminders[id].recurrence = weekdays;
        // The entry has no rule at this point, so reconcile takes one over from nothing; the next
        // step needs it in place to see it go.
        store.reconcile();
        QCOMPARE(store.entry(made.id)->repeat, weekdays);
        database.reminders[id].recurrence.reset();
        store.reconcile();
        QVERIFY(!store.entry(made.id)->repeat);
    }

    void aFinishedSeriesStaysFinishedBesideItsReminder()
    {
        StoreFixture f;
        MemoryReminders database;
        database.status = RemindersDatabase::AuthorizationStatus::FullAccess;
        database.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        f.defaults.values.insert(PreferenceKeys::sync, true);
        EntryStore& store = f.makeStore();
        store.setRemindersDatabase(&database);
        f.clock.set(at(6, 1, 7, 0));
        const Entry made =
            store.add(QStringLiteral("Pills"), 60, at(6, 1, 7, 15), QStringLiteral("FREQ=DAILY;COUNT=1"));
        f.clock.set(at(6, 1, 7, 16));
        store.completeExpired();
        QVERIFY(store.entry(made.id)->completed);
        // Counted after completion, so that a save made by reconcile would show. The two sides now
        // differ, no rule here against FREQ=DAILY;COUNT=1 there, and taking that rule back would
        // revive a finished series.
        const int writes = f.defaults.writes;
        store.reconcile();
        store.reconcile();
        QVERIFY(store.entry(made.id)->completed);
        QVERIFY(!store.entry(made.id)->repeat);
        QCOMPARE(f.defaults.writes, writes);
        // Its reminder keeps the rule it finished with.
        QCOMPARE(database.reminders.value(*store.entry(made.id)->reminderId).recurrence,
                 QStringLiteral("FREQ=DAILY;COUNT=1"));
    }
};

QTEST_GUILESS_MAIN(TestRepeating)
#include "tst_repeating.moc"
