/*
 * Checks how a shown alert is judged against its due moment, and which notice its text then gets.
 * logOf replays sleeps, given as offsets from one fixed due moment, into a SleepLog; judge takes
 * that log with the due and shown moments and returns a lateness. The text tests hand body a
 * lateness directly, so the two halves can fail apart.
 */
#include "store/latealert.h"
#include "store/notificationcenter.h"
#include "store/sleeplog.h"

#include <QTest>

namespace {

const Moment due = Moment::fromReferenceSeconds(800000000.0);

// Sleeps as offsets from the due moment: start, end (NaN: no end heard yet).
using Sleeps = QList<QPair<double, double>>;

// Events go into the log in list order, so a row lists its sleeps oldest first. A NaN end sends no
// resume, which leaves that sleep open.
SleepLog logOf(const Sleeps& sleeps)
{
    SleepLog log;
    for (const auto& [start, end] : sleeps) {
        log.sleepStarted(due + start);
        if (!std::isnan(end))
            log.resumed(due + end);
    }
    return log;
}

} // namespace

// Lets the enum travel through QVariant between addColumn and QFETCH.
Q_DECLARE_METATYPE(LateAlert::Lateness)

class TestLateAlert : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judge_data()
    {
        using L = LateAlert::Lateness;
        const double open = std::nan("");
        QTest::addColumn<double>("shownAfter");
        QTest::addColumn<Sleeps>("sleeps");
        QTest::addColumn<L>("expected");
        QTest::newRow("on the second") << 0.0 << Sleeps{} << L::OnTime;
        // The allowance includes the 60th second: 60.0 is on time and 61.0 is late. Within it a
        // sleep changes nothing.
        QTest::newRow("a minute: still on time") << 60.0 << Sleeps{} << L::OnTime;
        QTest::newRow("a slept minute: still on time") << 60.0 << Sleeps{{-10.0, 60.0}} << L::OnTime;
        QTest::newRow("61 s, nothing heard") << 61.0 << Sleeps{} << L::Late;
        QTest::newRow("shown early (clock set back)") << -3600.0 << Sleeps{} << L::OnTime;
        QTest::newRow("slept through it") << 7200.0 << Sleeps{{-60.0, 7190.0}} << L::LateAsleep;
        QTest::newRow("woke, resume not heard yet") << 300.0 << Sleeps{{-5.0, open}} << L::LateAsleep;
        QTest::newRow("fell asleep after the moment") << 600.0 << Sleeps{{30.0, 590.0}} << L::LateAsleep;
        // This sleep ended 100 seconds before the due moment, so it cannot explain the delay. In
        // the next row the second sleep spans the moment, and one such sleep is enough.
        QTest::newRow("slept before, late for another reason")
            << 600.0 << Sleeps{{-900.0, -100.0}} << L::Late;
        QTest::newRow("slept before and through it")
            << 600.0 << Sleeps{{-900.0, -800.0}, {-10.0, 595.0}} << L::LateAsleep;
    }

    void judge()
    {
        QFETCH(double, shownAfter);
        QFETCH(Sleeps, sleeps);
        QFETCH(LateAlert::Lateness, expected);
        QCOMPARE(LateAlert::judge(due, due + shownAfter, logOf(sleeps)), expected);
    }

    // A resume whose sleep this process never heard (it started just before) still counts.
    void resumeAloneCountsAsSleep()
    {
        SleepLog log;
        log.resumed(due + 120.0);
        QVERIFY(!log.isAsleep());
        QCOMPARE(LateAlert::judge(due, due + 125.0, log), LateAlert::Lateness::LateAsleep);
    }

    void bodyCarriesTheNoticeThatFits_data()
    {
        using L = LateAlert::Lateness;
        QTest::addColumn<QString>("body");
        QTest::addColumn<L>("lateness");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on time") << QStringLiteral("Tea") << L::OnTime << QStringLiteral("Tea");
        QTest::newRow("late") << QStringLiteral("Tea") << L::Late << QStringLiteral("Tea\nlate");
        QTest::newRow("asleep") << QStringLiteral("Tea") << L::LateAsleep << QStringLiteral("Tea\nasleep");
        // Without a body the notice stands alone, with no line break before it.
        QTest::newRow("no body") << QString() << L::Late << QStringLiteral("late");
    }

    void bodyCarriesTheNoticeThatFits()
    {
        QFETCH(QString, body);
        QFETCH(LateAlert::Lateness, lateness);
        QFETCH(QString, expected);
        NotificationRequest request;
        request.body = body;
        request.lateNotice = QStringLiteral("late");
        request.lateAsleepNotice = QStringLiteral("asleep");
        QCOMPARE(LateAlert::body(request, lateness), expected);
    }

    // Alerts made before the notices existed, and heads-ups, show their body as it is.
    void requestWithoutNoticesKeepsItsBody()
    {
        NotificationRequest request;
        request.body = QStringLiteral("Tea");
        // With both notices left unset nothing is appended, not even the line break.
        QCOMPARE(LateAlert::body(request, LateAlert::Lateness::LateAsleep), QStringLiteral("Tea"));
    }
};

QTEST_APPLESS_MAIN(TestLateAlert)
#include "tst_latealert.moc"
