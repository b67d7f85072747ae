/*
 * Arms a WallClockTimer with moments read from the system clock and watches its fired signal
 * through a spy. armedFor holds the moment from arm until the timer fires or is disarmed, and the
 * waits run the event loop that delivers the signal.
 */
#include "store/clock.h"
#include "wallclocktimer.h"

#include <QSignalSpy>
#include <QTest>

// Real time, kept short; nothing here asserts how soon the timer fires.
class WallClockTimerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firesAtAMomentAhead()
    {
        WallClockTimer timer;
        QVERIFY(timer.isValid());
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        const Moment moment = SystemClock().now() + 0.2;
        timer.arm(moment);
        QCOMPARE(timer.armedFor(), std::optional<Moment>(moment));
        // Returns as soon as the signal arrives; the 5 s only bound a failure.
        QVERIFY(fired.wait(5000));
        // Firing up to a millisecond early is accepted.
        QVERIFY(SystemClock().now() >= moment + -0.001);
        QCOMPARE(timer.armedFor(), std::nullopt);
    }

    void aMomentPassedFiresAtOnce()
    {
        WallClockTimer timer;
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.arm(SystemClock().now() + -3600.0);
        QVERIFY(fired.wait(5000));
        QCOMPARE(fired.size(), 1);
    }

    void armingAgainReplacesAndDisarmStops()
    {
        WallClockTimer timer;
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        const Moment now = SystemClock().now();
        timer.arm(now + 0.1);
        timer.arm(now + 3600.0);
        QCOMPARE(timer.armedFor(), std::optional<Moment>(now + 3600.0));
        // Four times the first delay of 0.1 s, so a timer left over from the replaced arm would
        // have fired by now.
        QTest::qWait(400);
        QCOMPARE(fired.size(), 0);

        timer.arm(SystemClock().now() + 0.1);
        timer.disarm();
        QCOMPARE(timer.armedFor(), std::nullopt);
        QTest::qWait(400);
        QCOMPARE(fired.size(), 0);
    }
};

QTEST_GUILESS_MAIN(WallClockTimerTest)
#include "tst_wallclocktimer.moc"
