#include "nexttimeofday.h"

#include <QTest>
#include <ctime>

// --at's due moment in a zone with summer time, on the real dates of 2026's changes in Berlin:
// 29 March, 02:00 CET to 03:00 CEST; 25 October, 03:00 CEST back to 02:00 CET.
class TestNextTimeOfDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void dueMoments_data()
    {
        QTest::addColumn<QDateTime>("now"); // UTC
        QTest::addColumn<QTime>("timeOfDay");
        QTest::addColumn<QDateTime>("due"); // UTC; invalid when the clocks skip the time
        QTest::addColumn<QDate>("skippedOn");
        const auto utc = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
        };
        const QTime half2(2, 30);
        QTest::newRow("later today") << utc(6, 1, 6, 0) << QTime(9, 15) << utc(6, 1, 7, 15) << QDate();
        QTest::newRow("passed today: tomorrow")
            << utc(6, 1, 8, 0) << QTime(9, 15) << utc(6, 2, 7, 15) << QDate();
        QTest::newRow("this very minute: tomorrow")
            << utc(6, 1, 7, 15) << QTime(9, 15) << utc(6, 2, 7, 15) << QDate();
        // 00:00 CEST: both 02:30s ahead; the first is in summer time.
        QTest::newRow("repeated: the first") << utc(10, 24, 22, 0) << half2 << utc(10, 25, 0, 30) << QDate();
        QTest::newRow("repeated, from the day before")
            << utc(10, 24, 10, 0) << half2 << utc(10, 25, 0, 30) << QDate();
        // 02:45 CEST: the first has passed, the second is the next.
        QTest::newRow("repeated, first passed")
            << utc(10, 25, 0, 45) << half2 << utc(10, 25, 1, 30) << QDate();
        QTest::newRow("repeated, both passed")
            << utc(10, 25, 1, 45) << half2 << utc(10, 26, 1, 30) << QDate();
        // 01:00 CET: 02:30 is still ahead today, but the clocks skip it.
        QTest::newRow("skipped today") << utc(3, 29, 0, 0) << half2 << QDateTime() << QDate(2026, 3, 29);
        QTest::newRow("skipped tomorrow") << utc(3, 28, 10, 0) << half2 << QDateTime() << QDate(2026, 3, 29);
        QTest::newRow("skipped, already past") << utc(3, 29, 8, 0) << half2 << utc(3, 30, 0, 30) << QDate();
        QTest::newRow("just after the gap") << utc(3, 29, 0, 0) << QTime(3, 0) << utc(3, 29, 1, 0) << QDate();
        QTest::newRow("just before the gap")
            << utc(3, 29, 0, 0) << QTime(1, 59) << utc(3, 29, 0, 59) << QDate();
    }

    void dueMoments()
    {
        QFETCH(QDateTime, now);
        QFETCH(QTime, timeOfDay);
        QFETCH(QDateTime, due);
        QFETCH(QDate, skippedOn);
        const NextTimeOfDay next = nextTimeOfDay(Moment::fromDateTime(now), timeOfDay);
        QCOMPARE(next.skippedOn, skippedOn);
        if (!due.isValid()) {
            QVERIFY(!next.moment);
            return;
        }
        QVERIFY(next.moment);
        QCOMPARE(next.moment->toDateTime(), due);
    }
};

QTEST_GUILESS_MAIN(TestNextTimeOfDay)
#include "tst_nexttimeofday.moc"
