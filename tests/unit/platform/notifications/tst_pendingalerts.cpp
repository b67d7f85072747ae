/*
 * Checks when alerts fall due, in which order they are handed out and what the next moment is,
 * using a clock that moves only when a test moves it. A request gives its trigger in seconds from
 * now; adding it fixes an absolute moment, and later calls compare that moment with the clock.
 * takeDue() returns the alerts whose moment has come and removes them, so calling it changes what
 * later checks see. The alerts follow the clock object they were built with, which is therefore
 * declared first and outlives them.
 */
#include "manualclock.h"
#include "pendingalerts.h"

#include <QTest>

namespace {

NotificationRequest request(const QString& identifier, double seconds,
                            const QString& title = QStringLiteral("Reminder"))
{
    NotificationRequest r;
    r.identifier = identifier;
    r.title = title;
    r.triggerSeconds = seconds;
    return r;
}

// Keeps the order of the list, so the comparisons below also check the sorting.
QStringList identifiersOf(const QList<PendingAlert>& alerts)
{
    QStringList result;
    for (const PendingAlert& alert : alerts)
        result.append(alert.request.identifier);
    return result;
}

} // namespace

class PendingAlertsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dueAtItsMomentNotBefore_data()
    {
        QTest::addColumn<double>("trigger");
        QTest::newRow("a second") << 1.0;
        QTest::newRow("ten minutes") << 600.0;
        QTest::newRow("fraction") << 0.4;
    }
    void dueAtItsMomentNotBefore()
    {
        QFETCH(double, trigger);
        ManualClock clock;
        const Moment start = clock.now();
        PendingAlerts alerts(clock);
        alerts.add(request(QStringLiteral("A"), trigger));
        // The expected value is wrapped because QCOMPARE wants the same type on both sides.
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + trigger));

        // Ten milliseconds early, well outside the millisecond of tolerance tested further down.
        clock.advance(trigger - 0.01);
        QVERIFY(!alerts.hasDue());
        QVERIFY(alerts.takeDue().isEmpty());

        // Set to the very sum compared above; advancing by the remaining 0.01 could miss it
        // through rounding.
        clock.set(start + trigger);
        QVERIFY(alerts.hasDue());
        QCOMPARE(identifiersOf(alerts.takeDue()), QStringList{QStringLiteral("A")});
        QVERIFY(alerts.alerts().isEmpty());
        QCOMPARE(alerts.nextMoment(), std::nullopt);
    }

    // A clock that reads a hair short of the moment when the timer fires must still see it due,
    // or the timer would be armed again for the same instant.
    void dueWithinAMillisecond()
    {
        ManualClock clock;
        PendingAlerts alerts(clock);
        alerts.add(request(QStringLiteral("A"), 5.0));
        // Half a millisecond short of the moment.
        clock.advance(5.0 - 0.0005);
        QVERIFY(alerts.hasDue());
    }

    void sameIdentifierReplaces()
    {
        ManualClock clock;
        const Moment start = clock.now();
        PendingAlerts alerts(clock);
        alerts.add(request(QStringLiteral("A"), 5.0, QStringLiteral("first")));
        alerts.add(request(QStringLiteral("B"), 7.0));
        // Takes the place of the first A, so its moment moves from 5 to 10 seconds.
        alerts.add(request(QStringLiteral("A"), 10.0, QStringLiteral("second")));

        QCOMPARE(alerts.alerts().size(), 2);
        // At 6 seconds the replaced A would have been due, and B at 7 is not yet.
        clock.advance(6.0);
        QVERIFY(alerts.takeDue().isEmpty());
        clock.advance(4.0);
        const QList<PendingAlert> due = alerts.takeDue();
        // At 10 seconds both are due. B comes first because 7 is before 10, although A was the
        // first identifier added.
        QCOMPARE(identifiersOf(due), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(due.at(1).request.title, QStringLiteral("second"));
        QCOMPARE(due.at(1).moment, start + 10.0);
    }

    // The next moment follows every change, also after it was asked for and kept.
    void nextMomentFollowsAddsRemovalsAndDueAlerts()
    {
        ManualClock clock;
        const Moment start = clock.now();
        PendingAlerts alerts(clock);
        QCOMPARE(alerts.nextMoment(), std::nullopt);
        alerts.add(request(QStringLiteral("A"), 100));
        alerts.add(request(QStringLiteral("B"), 50));
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 50));
        // B moves from 50 to 200, which leaves A at 100 as the next. The answer of 50 given just
        // before must not be reused.
        alerts.add(request(QStringLiteral("B"), 200));
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 100));
        // The result tells whether anything was removed; an unknown identifier gives false and
        // changes nothing.
        QVERIFY(!alerts.remove({QStringLiteral("C")}));
        QVERIFY(alerts.remove({QStringLiteral("A")}));
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 200));
        QVERIFY(!alerts.contains(QStringLiteral("A")));
        // Earlier than the 200 returned above, so an add has to be able to bring the next moment
        // forward.
        alerts.add(request(QStringLiteral("C"), 10));
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 10));
        clock.advance(10);
        QCOMPARE(identifiersOf(alerts.takeDue()), QStringList{QStringLiteral("C")});
        QVERIFY(!alerts.contains(QStringLiteral("C")));
        // Taking C leaves B, still counted from the start and not from the time C was taken.
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 200));
        QVERIFY(alerts.remove({QStringLiteral("B")}));
        QCOMPARE(alerts.nextMoment(), std::nullopt);
    }

    void removeMatchingOnly()
    {
        ManualClock clock;
        PendingAlerts alerts(clock);
        alerts.add(request(QStringLiteral("A"), 5.0));
        alerts.add(request(QStringLiteral("A.fiveMinutes"), 2.0));
        // Identifiers are matched whole: "A.other" removes neither "A" nor "A.fiveMinutes", though
        // they share a beginning.
        QVERIFY(!alerts.remove({QStringLiteral("A.other"), QStringLiteral("nothing")}));
        QCOMPARE(alerts.alerts().size(), 2);
        // One match among those given is enough for true; the other is passed over.
        QVERIFY(alerts.remove({QStringLiteral("A.fiveMinutes"), QStringLiteral("A.other")}));
        QCOMPARE(alerts.identifiers(), QStringList{QStringLiteral("A")});
        QVERIFY(!alerts.contains(QStringLiteral("A.fiveMinutes")));
    }

    void dueAlertsComeEarliestFirstAndOthersStay()
    {
        ManualClock clock;
        PendingAlerts alerts(clock);
        alerts.add(request(QStringLiteral("three"), 3.0));
        alerts.add(request(QStringLiteral("later"), 60.0));
        alerts.add(request(QStringLiteral("one"), 1.0));
        alerts.add(request(QStringLiteral("two"), 2.0));
        clock.advance(5.0);
        // Added as 3, 60, 1 and 2 seconds, handed out as 1, 2 and 3.
        QCOMPARE(identifiersOf(alerts.takeDue()),
                 (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
        QCOMPARE(alerts.identifiers(), QStringList{QStringLiteral("later")});
        // 5 of the 60 seconds have passed, so 55 remain from the clock's present reading.
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(clock.now() + 55.0));
    }

    // Moments are absolute: after a sleep or a stopped process everything whose time passed is
    // due at once, and what is still ahead keeps its moment.
    void momentsSurviveAGapInTime()
    {
        ManualClock clock;
        const Moment start = clock.now();
        PendingAlerts alerts(clock);
        // restore() is given the absolute moment along with the request, here two minutes in the
        // past, so the alert is due before the clock has moved.
        alerts.restore({request(QStringLiteral("missed"), 0.0), start + -120.0});
        alerts.add(request(QStringLiteral("soon"), 300.0));
        alerts.add(request(QStringLiteral("tomorrow"), 86400.0));
        QCOMPARE(identifiersOf(alerts.takeDue()), QStringList{QStringLiteral("missed")});

        clock.advance(3600.0); // asleep for an hour
        // The alert at 300 seconds was passed during the gap and comes out late instead of being
        // lost.
        QCOMPARE(identifiersOf(alerts.takeDue()), QStringList{QStringLiteral("soon")});
        // Still one day from the start, now 82800 seconds ahead: the gap does not push it back.
        QCOMPARE(alerts.nextMoment(), std::optional<Moment>(start + 86400.0));
    }
};

QTEST_GUILESS_MAIN(PendingAlertsTest)
#include "tst_pendingalerts.moc"
