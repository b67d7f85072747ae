/*
 * Checks how RepeatRule reads, writes, classifies and steps recurrence rules. For the table-driven
 * tests Qt Test calls the _data function, then runs the slot of the same name once per row, which
 * parses the row's text and compares the results. Rows give moments in UTC while daily and longer
 * rules keep Berlin wall-clock time, so a shifted UTC hour in an expected value is the clock
 * change at work. initTestCase must therefore set the zone first.
 */
#include "store/repeatrule.h"

#include <QTest>
#include <ctime>

// Occurrences in a zone with summer time, on the real dates of 2026's changes in Berlin:
// 29 March, 02:00 CET to 03:00 CEST; 25 October, 03:00 CEST back to 02:00 CET.
namespace {
QDateTime utc(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}
Moment at(const QDateTime& dateTime)
{
    return Moment::fromDateTime(dateTime);
}
} // namespace

Q_DECLARE_METATYPE(RepeatRule::Kind)

class TestRepeatRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // tzset makes the C library read the changed TZ; without it a zone read earlier could stay
        // in use.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void offeredRulesReadBack_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("text");
        QTest::addColumn<RepeatRule::Kind>("kind");
        QTest::addColumn<int>("interval");
        QTest::newRow("45 minutes") << RepeatRule::everyMinutes(45).text() << "FREQ=MINUTELY;INTERVAL=45"
                                    << RepeatRule::Kind::EveryMinutes << 45;
        // An interval of 1 is the default and is left out of the text, yet interval() still gives
        // 1.
        QTest::newRow("every minute")
            << RepeatRule::everyMinutes(1).text() << "FREQ=MINUTELY" << RepeatRule::Kind::EveryMinutes << 1;
        QTest::newRow("2 hours") << RepeatRule::everyHours(2).text() << "FREQ=HOURLY;INTERVAL=2"
                                 << RepeatRule::Kind::EveryHours << 2;
        QTest::newRow("daily") << RepeatRule::daily().text() << "FREQ=DAILY" << RepeatRule::Kind::Daily << 1;
        QTest::newRow("weekdays") << RepeatRule::weekdays().text() << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"
                                  << RepeatRule::Kind::Weekdays << 1;
        QTest::newRow("weekly") << RepeatRule::weekly().text() << "FREQ=WEEKLY" << RepeatRule::Kind::Weekly
                                << 1;
        QTest::newRow("monthly") << RepeatRule::monthly().text() << "FREQ=MONTHLY"
                                 << RepeatRule::Kind::Monthly << 1;
        // As other programs write them.
        QTest::newRow("prefix, other order, WKST")
            << "RRULE:WKST=SU;BYDAY=FR,MO,TU,WE,TH;FREQ=WEEKLY"
            << "WKST=SU;BYDAY=FR,MO,TU,WE,TH;FREQ=WEEKLY" << RepeatRule::Kind::Weekdays << 1;
        QTest::newRow("lower case") << "freq=daily"
                                    << "freq=daily" << RepeatRule::Kind::Daily << 1;
        // From here on the rules are valid but match none of the offered kinds: they parse, keep
        // their text and report Elsewhere.
        QTest::newRow("first and third Monday")
            << "FREQ=MONTHLY;BYDAY=1MO,3MO"
            << "FREQ=MONTHLY;BYDAY=1MO,3MO" << RepeatRule::Kind::Elsewhere << 1;
        // The same five days as the weekday rule, but monthly and narrowed by BYSETPOS, so the day
        // list alone can't decide the kind.
        QTest::newRow("last weekday of the month")
            << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"
            << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1" << RepeatRule::Kind::Elsewhere << 1;
        // For this rule interval() gives 1 although the text says 2, so with Elsewhere it must not
        // be taken for the step.
        QTest::newRow("every other day") << "FREQ=DAILY;INTERVAL=2"
                                         << "FREQ=DAILY;INTERVAL=2" << RepeatRule::Kind::Elsewhere << 1;
        QTest::newRow("Monday and Wednesday")
            << "FREQ=WEEKLY;BYDAY=MO,WE"
            << "FREQ=WEEKLY;BYDAY=MO,WE" << RepeatRule::Kind::Elsewhere << 1;
        QTest::newRow("daily at a set hour") << "FREQ=DAILY;BYHOUR=9"
                                             << "FREQ=DAILY;BYHOUR=9" << RepeatRule::Kind::Elsewhere << 1;
    }

    void offeredRulesReadBack()
    {
        QFETCH(QString, made);
        QFETCH(QString, text);
        QFETCH(RepeatRule::Kind, kind);
        QFETCH(int, interval);
        const std::optional<RepeatRule> rule = RepeatRule::parse(made);
        QVERIFY(rule);
        // The text comes back without a leading RRULE: but otherwise as it was written, with its
        // order of parts and its letter case.
        QCOMPARE(rule->text(), text);
        QCOMPARE(rule->kind(), kind);
        QCOMPARE(rule->interval(), interval);
    }

    void notRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "every day";
        QTest::newRow("unknown frequency") << "FREQ=SOMETIMES";
        QTest::newRow("no frequency") << "INTERVAL=2";
        QTest::newRow("two lines") << "FREQ=DAILY\r\nSUMMARY:x";
        // Stepping by zero would never get past the current occurrence.
        QTest::newRow("zero interval") << "FREQ=DAILY;INTERVAL=0";
        QTest::newRow("not ASCII") << "FREQ=DAILY;X-NAME=é";
    }

    void notRules()
    {
        QFETCH(QString, text);
        QVERIFY(!RepeatRule::parse(text));
    }

    void ends()
    {
        const RepeatRule counted = RepeatRule::weekdays().withCount(10);
        QCOMPARE(counted.text(), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=10"));
        QCOMPARE(counted.count(), 10);
        QCOMPARE(counted.kind(), RepeatRule::Kind::Weekdays);
        // The end of 31 January in Berlin is 22:59:59 UTC.
        const RepeatRule until = counted.withUntil(QDate(2026, 1, 31));
        QCOMPARE(until.text(), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20260131T225959Z"));
        QCOMPARE(until.until(), QDate(2026, 1, 31));
        // The end date has replaced the count; withUntil doesn't leave both ends in the rule.
        QCOMPARE(until.count(), std::nullopt);
        QCOMPARE(until.withoutEnd(), RepeatRule::weekdays());
        QCOMPARE(RepeatRule::parse(QStringLiteral("FREQ=DAILY;UNTIL=20260131"))->until(), QDate(2026, 1, 31));
    }

    // The column current is the due moment of the occurrence being left, and after is the moment
    // the next one must be later than; they differ when occurrences were missed. nextRule is the
    // rule as it stands for the occurrence found.
    void nextOccurrence_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDateTime>("current");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QDateTime>("next"); // invalid when the series ends
        QTest::addColumn<QString>("nextRule");

        // 08:15 UTC is 09:15 in winter time and 07:15 UTC is 09:15 in summer time, so this daily
        // step is 23 hours long, not 24.
        QTest::newRow("daily into summer time: 09:15 stays 09:15")
            << "FREQ=DAILY" << utc(3, 28, 8, 15) << utc(3, 28, 8, 15) << utc(3, 29, 7, 15) << "FREQ=DAILY";
        QTest::newRow("daily into winter time")
            << "FREQ=DAILY" << utc(10, 24, 7, 15) << utc(10, 24, 7, 15) << utc(10, 25, 8, 15) << "FREQ=DAILY";
        // 02:30 doesn't exist on 29 March. Read with the winter offset of one hour it is 01:30
        // UTC, which Berlin clocks show as 03:30.
        QTest::newRow("a skipped 02:30 is read before the change")
            << "FREQ=DAILY" << utc(3, 28, 1, 30) << utc(3, 28, 1, 30) << utc(3, 29, 1, 30) << "FREQ=DAILY";
        // On 25 October 02:30 comes at 00:30 UTC and again at 01:30 UTC; the earlier one is taken.
        QTest::newRow("a repeated 02:30: the first")
            << "FREQ=DAILY" << utc(10, 24, 0, 30) << utc(10, 24, 0, 30) << utc(10, 25, 0, 30) << "FREQ=DAILY";
        // 02:30 summer time plus 45 real minutes is 02:15 winter time, so the wall clock seems to
        // go back.
        QTest::newRow("45 minutes in real time through the repeated hour")
            << "FREQ=MINUTELY;INTERVAL=45" << utc(10, 25, 0, 30) << utc(10, 25, 0, 30) << utc(10, 25, 1, 15)
            << "FREQ=MINUTELY;INTERVAL=45";
        QTest::newRow("2 hours through the skipped hour")
            << "FREQ=HOURLY;INTERVAL=2" << utc(3, 29, 0, 30) << utc(3, 29, 0, 30) << utc(3, 29, 2, 30)
            << "FREQ=HOURLY;INTERVAL=2";
        QTest::newRow("weekdays: Friday to Monday")
            << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << utc(6, 5, 7, 15) << utc(6, 5, 7, 15) << utc(6, 8, 7, 15)
            << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        QTest::newRow("weekly") << "FREQ=WEEKLY" << utc(6, 1, 7, 15) << utc(6, 1, 7, 15) << utc(6, 8, 7, 15)
                                << "FREQ=WEEKLY";
        // February has no 31st and is left out, not cut to its last day. 09:00 UTC in January and
        // 08:00 UTC in March are both 10:00 in Berlin.
        QTest::newRow("monthly on the 31st skips short months")
            << "FREQ=MONTHLY" << utc(1, 31, 9, 0) << utc(1, 31, 9, 0) << utc(3, 31, 8, 0) << "FREQ=MONTHLY";
        QTest::newRow("missed occurrences are passed over")
            << "FREQ=DAILY" << utc(6, 1, 7, 15) << utc(6, 4, 10, 0) << utc(6, 5, 7, 15) << "FREQ=DAILY";
        // 19 days are exactly 608 steps of 45 minutes, so an occurrence fell at 07:00 on the 20th;
        // 07:01 is past it, which leaves 07:45.
        QTest::newRow("minutes after a long gap")
            << "FREQ=MINUTELY;INTERVAL=45" << utc(6, 1, 7, 0) << utc(6, 20, 7, 1) << utc(6, 20, 7, 45)
            << "FREQ=MINUTELY;INTERVAL=45";
        QTest::newRow("count goes down") << "FREQ=DAILY;COUNT=3" << utc(6, 1, 7, 15) << utc(6, 1, 7, 15)
                                         << utc(6, 2, 7, 15) << "FREQ=DAILY;COUNT=2";
        // The occurrences of 1, 2 and 3 June are used up, so 5 becomes 2. The number is changed
        // where it stands, and WKST=MO still follows it.
        QTest::newRow("count goes down by the missed ones, in its place")
            << "FREQ=DAILY;COUNT=5;WKST=MO" << utc(6, 1, 7, 15) << utc(6, 3, 8, 0) << utc(6, 4, 7, 15)
            << "FREQ=DAILY;COUNT=2;WKST=MO";
        QTest::newRow("the last of the count")
            << "FREQ=DAILY;COUNT=1" << utc(6, 1, 7, 15) << utc(6, 1, 7, 15) << QDateTime() << "";
        QTest::newRow("missed past the count")
            << "FREQ=DAILY;COUNT=3" << utc(6, 1, 7, 15) << utc(6, 9, 7, 15) << QDateTime() << "";
        QTest::newRow("until its last local day")
            << "FREQ=DAILY;UNTIL=20260602T215959Z" << utc(6, 1, 7, 15) << utc(6, 1, 7, 15) << utc(6, 2, 7, 15)
            << "FREQ=DAILY;UNTIL=20260602T215959Z";
        QTest::newRow("until reached") << "FREQ=DAILY;UNTIL=20260602T215959Z" << utc(6, 2, 7, 15)
                                       << utc(6, 2, 7, 15) << QDateTime() << "";
        // 21:30 UTC is 23:30 in Berlin, half an hour before 2 June ends. Reading the date as the
        // midnight it starts with would lose this occurrence.
        QTest::newRow("a date until counts its whole local day")
            << "FREQ=DAILY;UNTIL=20260602" << utc(6, 1, 21, 30) << utc(6, 1, 21, 30) << utc(6, 2, 21, 30)
            << "FREQ=DAILY;UNTIL=20260602";
        QTest::newRow("first Monday, as another program wrote it")
            << "FREQ=MONTHLY;BYDAY=1MO" << utc(6, 1, 7, 15) << utc(6, 1, 7, 15) << utc(7, 6, 7, 15)
            << "FREQ=MONTHLY;BYDAY=1MO";
    }

    void nextOccurrence()
    {
        QFETCH(QString, rule);
        QFETCH(QDateTime, current);
        QFETCH(QDateTime, after);
        QFETCH(QDateTime, next);
        QFETCH(QString, nextRule);
        const std::optional<RepeatRule> parsed = RepeatRule::parse(rule);
        QVERIFY(parsed);
        const std::optional<RepeatRule::Next> found = parsed->next(at(current), at(after));
        if (!next.isValid()) {
            // An ended series gives no result at all. The message checks found before reading due,
            // as it may be built even when the test passes.
            QVERIFY2(!found, qPrintable(found ? found->due.toDateTime().toString(Qt::ISODate) : QString()));
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->due.toDateTime(), next);
        QCOMPARE(found->rule, nextRule);
    }

    void subSecondsCarryOver()
    {
        const Moment current = at(utc(6, 1, 7, 15)) + 0.25;
        // Dropping the quarter second from the result would make the difference 299.75 instead of
        // 300.
        const std::optional<RepeatRule::Next> found = RepeatRule::everyMinutes(5).next(current, current);
        QVERIFY(found);
        QCOMPARE(found->due - current, 300.0);
    }

    void occurrencesFromTheCurrentOne()
    {
        // The current occurrence comes first and counts towards the three: Thursday, Friday, then
        // Monday across the weekend.
        const QList<Moment> found = RepeatRule::weekdays().occurrences(at(utc(6, 4, 7, 15)), 3);
        QCOMPARE(found, (QList<Moment>{at(utc(6, 4, 7, 15)), at(utc(6, 5, 7, 15)), at(utc(6, 8, 7, 15))}));
    }
};

// The .moc include has to follow because the Q_OBJECT class is defined in this source file, not in
// a header.
QTEST_GUILESS_MAIN(TestRepeatRule)
#include "tst_repeatrule.moc"
