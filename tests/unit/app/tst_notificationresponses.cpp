/*
 * Answers notifications through NotificationResponses::handle and looks at what changes in the
 * store, in the pending alerts and in two callback counts. A snooze adds a new entry and asks for
 * a status refresh, done marks the entry, and other actions on a known entry open the panel. An
 * answer whose entry is gone does nothing. The manual clock sets the moment of each answer, and
 * initTestCase has to fix the time zone before a local moment is built.
 */
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "notificationresponses.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/notificationids.h"
#include "store/preferences.h"

#include <QTest>
#include <ctime>

namespace {

// Reads the date and time in the process's zone, so it gives the expected moments only after
// initTestCase has set TZ.
Moment localMoment(int year, int month, int day, int hour, int minute)
{
    return Moment::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
}

// Members are built in the order they are declared and hold references to earlier ones: the store
// needs the defaults, centre, l10n and clock, and the responses need the store. Keep that order
// when adding one.
struct Fixture
{
    MemoryDefaults defaults;
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    ManualClock clock;
    RecordingNotificationCenter center;
    EntryStore store{defaults, center, l10n, clock};
    NotificationResponses responses{store, clock};
    int refreshes = 0;
    int panelOpenings = 0;

    Fixture()
    {
        // Both callbacks capture this, so a fixture has to stay where it was built; a copy's
        // callbacks would still count in the original.
        responses.setRefreshStatus([this] { ++refreshes; });
        responses.setOpenPanel([this] { ++panelOpenings; });
    }
};

} // namespace

class NotificationResponsesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The daylight-saving cases below are Copenhagen's.
        qputenv("TZ", "Europe/Copenhagen");
        // Makes the C library read the changed TZ; it holds for the whole process and so for the
        // tests that follow.
        tzset();
    }

    void snoozeMakesANewTimerWithTheCurrentTitle_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Moment>("answeredAt");
        QTest::addColumn<double>("seconds");
        const Moment summer = localMoment(2025, 6, 10, 9, 30);
        QTest::newRow("five") << QStringLiteral("five") << summer << 300.0;
        QTest::newRow("hour") << QStringLiteral("hour") << summer << 3600.0;
        // With no clock change in between, a day is 24 × 3600 = 86400 seconds.
        QTest::newRow("tomorrow, plain day") << QStringLiteral("tomorrow") << summer << 86400.0;
        // Summer time ends on the last Sunday of October: that calendar day has 25 hours.
        QTest::newRow("tomorrow, into winter time")
            << QStringLiteral("tomorrow") << localMoment(2025, 10, 25, 9, 30) << 90000.0;
        // The clocks go back early on the 26th, so an answer at 23:45 on the 25th still spans the
        // extra hour: 25 × 3600 = 90000.
        QTest::newRow("tomorrow, late evening into winter time")
            << QStringLiteral("tomorrow") << localMoment(2025, 10, 25, 23, 45) << 90000.0;
        // And begins on the last Sunday of March: 23 hours.
        QTest::newRow("tomorrow, into summer time")
            << QStringLiteral("tomorrow") << localMoment(2026, 3, 28, 9, 30) << 82800.0;
        // Answered at 09:30:17.25, due at 09:30:17.25 the next day: the fraction must not be
        // rounded away.
        QTest::newRow("tomorrow, keeps the seconds")
            << QStringLiteral("tomorrow") << localMoment(2025, 10, 25, 9, 30) + 17.25 << 90000.0;
    }
    void snoozeMakesANewTimerWithTheCurrentTitle()
    {
        QFETCH(QString, action);
        QFETCH(Moment, answeredAt);
        QFETCH(double, seconds);
        Fixture f;
        // Starting the clock 600 seconds early makes the 600-second entry due exactly when it is
        // answered.
        f.clock.set(answeredAt + -600.0);
        const Entry answered = f.store.add(QStringLiteral("Tea"), 600.0);
        // The title as the store holds it now, not as the alert showed it.
        f.store.rename(answered.id, QStringLiteral("Green tea"));
        f.clock.set(answeredAt);

        f.responses.handle(answered.idText(), action);

        QCOMPARE(f.store.items().size(), 2);
        const Entry& made = f.store.items().at(1);
        QVERIFY(made.id != answered.id);
        QCOMPARE(made.title, QStringLiteral("Green tea"));
        QCOMPARE(made.duration, seconds);
        QCOMPARE(made.due, answeredAt + seconds);
        QVERIFY(!made.completed);
        // Counted seconds alone wouldn't show the rule, which is the next calendar date at the
        // same local time, however long that day is.
        if (action == NotificationIds::actionTomorrow) {
            const QDateTime before = answeredAt.toDateTime().toLocalTime();
            const QDateTime after = made.due.toDateTime().toLocalTime();
            QCOMPARE(after.date(), before.date().addDays(1));
            QCOMPARE(after.time(), before.time());
        }
        // The answered entry is left for the expiry pass; the new one has its own alert.
        QCOMPARE(f.store.items().at(0).id, answered.id);
        QVERIFY(f.center.pending.contains(NotificationIds::dueRequest(made.id)));
        QCOMPARE(f.refreshes, 1);
        QCOMPARE(f.panelOpenings, 0);
    }

    void doneMarksTheEntryDone()
    {
        Fixture f;
        const Entry entry = f.store.add(QStringLiteral("Tea"), 60.0);
        // One second past the 60-second timer, so completeExpired has an expired entry to deal
        // with before the answer arrives.
        f.clock.advance(61);
        f.store.completeExpired();
        f.responses.handle(entry.idText(), NotificationIds::actionDone);
        QCOMPARE(f.store.items().size(), 1);
        QVERIFY(f.store.entry(entry.id)->done);
        QCOMPARE(f.refreshes, 1);
        QCOMPARE(f.panelOpenings, 0);
    }

    // A snooze of a series' alert is a one-off reminder; the series goes on at its own times.
    void snoozeOfARepeatingAlertIsAOneOff()
    {
        Fixture f;
        const Moment due = localMoment(2026, 6, 1, 9, 15);
        f.clock.set(due + -60.0);
        const Entry series = f.store.add(QStringLiteral("Standup"), 60.0, due, QStringLiteral("FREQ=DAILY"));
        f.clock.set(due + 30.0);
        // The expiry pass runs before the answer, so the snooze meets a series that has already
        // had its turn and must not disturb it.
        f.store.completeExpired();
        f.responses.handle(series.idText(), NotificationIds::actionFiveMinutes);
        QCOMPARE(f.store.items().size(), 2);
        const Entry& snoozed = f.store.items().at(1);
        QCOMPARE(snoozed.title, QStringLiteral("Standup"));
        QVERIFY(!snoozed.repeat);
        // Answered 30 seconds after the alert was due, plus 300 for the snooze: 330.
        QCOMPARE(snoozed.due, due + 330.0);
        // The daily rule moves the series to 09:15 on the next day, untouched by the snooze.
        QCOMPARE(f.store.entry(series.id)->due, localMoment(2026, 6, 2, 9, 15));
        QCOMPARE(f.store.entry(series.id)->repeat, QStringLiteral("FREQ=DAILY"));
    }

    void clickOpensThePanelAndChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("click") << QStringLiteral("default");
        QTest::newRow("unknown") << QStringLiteral("fifteen");
        // Action names are matched with case, so this isn't a snooze and counts as an unknown
        // action.
        QTest::newRow("case differs") << QStringLiteral("Five");
    }
    void clickOpensThePanelAndChangesNothing()
    {
        QFETCH(QString, action);
        Fixture f;
        const Entry entry = f.store.add(QStringLiteral("Tea"), 60.0);
        // Taken after add, so that the comparison below counts only writes caused by the answer.
        const int writes = f.defaults.writes;
        f.responses.handle(entry.idText(), action);
        QCOMPARE(f.store.items().size(), 1);
        QCOMPARE(f.defaults.writes, writes);
        QCOMPARE(f.panelOpenings, 1);
        QCOMPARE(f.refreshes, 0);
    }

    // Covers the snoozes and the plain click, since each needs an entry that is still in the
    // store.
    void answerForADeletedEntryDoesNothing_data()
    {
        QTest::addColumn<QString>("action");
        for (const QString& action : {QStringLiteral("five"), QStringLiteral("hour"),
                                      QStringLiteral("tomorrow"), QStringLiteral("default")})
            QTest::newRow(qPrintable(action)) << action;
    }
    void answerForADeletedEntryDoesNothing()
    {
        QFETCH(QString, action);
        Fixture f;
        const Entry kept = f.store.add(QStringLiteral("Kept"), 60.0);
        const Entry gone = f.store.add(QStringLiteral("Gone"), 60.0);
        f.store.remove({gone.id});
        f.responses.handle(gone.idText(), action);
        // Text that can't be read as an id is treated like the id of a deleted entry.
        f.responses.handle(QStringLiteral("not an id"), action);
        // The remaining entry shows that the answer neither added a timer nor fell on a neighbour
        // of the deleted one.
        QCOMPARE(f.store.items().size(), 1);
        QCOMPARE(f.store.items().at(0).id, kept.id);
        // Even a plain click leaves the panel closed when its entry no longer exists.
        QCOMPARE(f.panelOpenings, 0);
        QCOMPARE(f.refreshes, 0);
    }
};

QTEST_GUILESS_MAIN(NotificationResponsesTest)
#include "tst_notificationresponses.moc"
