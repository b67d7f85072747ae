#include "newreminderform.h"
#include "storefixture.h"

#include <QTest>

namespace {

Moment local(QDate date, QTime time)
{
    return Moment::fromDateTime(QDateTime(date, time, Qt::LocalTime));
}

} // namespace

// The form's deadline in wall-clock terms: whatever second the form was opened at, a reminder set
// for a minute is due as that minute begins, on days with a daylight-saving change too. The suite
// runs in Central European time.
class TestNewReminderForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dueAtTheStartOfTheChosenMinute_data()
    {
        QTest::addColumn<Moment>("openedAt");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hour"); // -1 keeps the hour the form offered
        QTest::addColumn<int>("minute");
        QTest::addColumn<Moment>("expected");
        const QDate may4(2026, 5, 4);
        QTest::newRow("as offered, an hour on")
            << local(may4, {14, 20, 51}) << 0 << -1 << -1 << local(may4, {15, 20});
        QTest::newRow("two days ahead at 09:15")
            << local(may4, {14, 20, 51}) << 2 << 9 << 15 << local(QDate(2026, 5, 6), {9, 15});
        QTest::newRow("into summer time")
            << local(QDate(2026, 3, 28), {20, 10, 33}) << 1 << 9 << 15 << local(QDate(2026, 3, 29), {9, 15});
        QTest::newRow("into winter time") << local(QDate(2026, 10, 24), {20, 10, 33}) << 1 << 9 << 15
                                          << local(QDate(2026, 10, 25), {9, 15});
        QTest::newRow("the last minute of the day")
            << local(may4, {8, 0, 7}) << 0 << 23 << 59 << local(may4, {23, 59});
    }

    void dueAtTheStartOfTheChosenMinute()
    {
        QFETCH(Moment, openedAt);
        QFETCH(int, days);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(Moment, expected);
        StoreFixture f;
        f.clock.set(openedAt);
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        form.shiftDay(days);
        if (hour >= 0) {
            form.setHour(hour);
            form.setMinute(minute);
        }
        QCOMPARE(form.due(), expected);
        f.clock.advance(3);
        form.save();
        QCOMPARE(f.store->items().size(), 1);
        const Entry entry = f.store->items().first();
        QCOMPARE(entry.due, expected);
        QCOMPARE(entry.due.toDateTime().time().second(), 0);
        QCOMPARE(entry.duration, expected - f.clock.now());
    }

    // Choosing the minute that is under way cannot make a reminder due in the past.
    void theCurrentMinuteCannotBeSaved()
    {
        StoreFixture f;
        f.clock.set(local(QDate(2026, 5, 4), {14, 20, 30}));
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        form.setHour(14);
        QVERIFY(!form.canSave());
        form.stepMinute(1);
        QCOMPARE(form.due(), local(QDate(2026, 5, 4), {14, 21}));
        QVERIFY(form.canSave());
    }
};

QTEST_GUILESS_MAIN(TestNewReminderForm)
#include "tst_newreminderform.moc"
