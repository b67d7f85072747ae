/*
 * Checks the deadline a new-reminder form computes and what the store holds once the form is
 * saved. A test sets the fixture's clock, builds a form on the fixture's store and texts, opens it
 * with toggle, then edits it through its setters, typed digits or a typed title. The results are
 * compared with wall-clock times made by local. The clock is set before the form opens, because
 * the offered deadline is reckoned from that moment. Advancing it before save separates what is
 * fixed when a time is chosen from what is measured at saving.
 */
#include "newreminderform.h"
#include "repeattexts.h"
#include "storefixture.h"
#include "typedtimechip.h"

#include <QTest>

namespace {

// Reads date and time as wall-clock time in the process's zone, so the elapsed seconds between two
// results depend on that zone's daylight-saving rules. The summer and winter rows rely on this.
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
        // The offer is one hour on with the seconds dropped: opened at 14:20:51 it reads 15:20:00,
        // not 15:20:51.
        QTest::newRow("as offered, an hour on")
            << local(may4, {14, 20, 51}) << 0 << -1 << -1 << local(may4, {15, 20});
        QTest::newRow("two days ahead at 09:15")
            << local(may4, {14, 20, 51}) << 2 << 9 << 15 << local(QDate(2026, 5, 6), {9, 15});
        // Clocks go forward in the night before 29 March 2026, so from 20:10:33 to 09:15 is 12 h 4
        // min 27 s, an hour less than the clock faces suggest. Shifting the day by 86400 seconds
        // would miss 09:15.
        QTest::newRow("into summer time")
            << local(QDate(2026, 3, 28), {20, 10, 33}) << 1 << 9 << 15 << local(QDate(2026, 3, 29), {9, 15});
        // The opposite case: 25 October 2026 has 25 hours, so the same clock times lie 14 h 4 min
        // 27 s apart.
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
        // The day moves before the hour is set. In the 09:15 row, hour 9 has already passed on the
        // opening day at 14:20, and the form does not let a deadline go before now.
        form.shiftDay(days);
        if (hour >= 0) {
            form.setHour(hour);
            form.setMinute(minute);
        }
        QCOMPARE(form.due(), expected);
        // Three seconds pass before saving. The deadline must stay on its minute while the
        // duration shrinks: in the first row 15:20:00 less 14:20:54 leaves 3546 seconds.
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
        // The offered 15:20 becomes 14:20, whose start lies thirty seconds back, so saving is
        // refused. One minute step up gives 14:21, thirty seconds ahead, and saving is possible
        // again.
        form.setHour(14);
        QVERIFY(!form.canSave());
        form.stepMinute(1);
        QCOMPARE(form.due(), local(QDate(2026, 5, 4), {14, 21}));
        QVERIFY(form.canSave());
    }

    // Keys typed into the hour and minute boxes, one at a time, on a 24-hour clock (French) and a
    // 12-hour one (US English), for a deadline on the day after the form was opened at 14:20, so
    // that no typed hour is in the past.
    void typedDigitsSetTheValue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QTime>("expected");
        // One list element stands for one key press, so "1 9 2" is three presses. The text is read
        // as Latin-1, which is why the Arabic-Indic row builds its list itself.
        const auto keys = [](const char* typed) { return QString::fromLatin1(typed).split(u' '); };
        QTest::newRow("24h: 1 then 7") << "fr"
                                       << "hour" << keys("1 7") << QTime(17, 20);
        QTest::newRow("24h: 0 then 9") << "fr"
                                       << "hour" << keys("0 9") << QTime(9, 20);
        // 25 is no hour, so the second digit replaces the first instead of joining it: 2, then 5.
        QTest::newRow("24h: 2 then 5 starts anew") << "fr"
                                                   << "hour" << keys("2 5") << QTime(5, 20);
        // 19 is complete after two digits. The 2 that follows begins a new value, giving 02:20.
        QTest::newRow("24h: a third digit starts anew") << "fr"
                                                        << "hour" << keys("1 9 2") << QTime(2, 20);
        QTest::newRow("24h: letters are not taken") << "fr"
                                                    << "hour" << keys("x") << QTime(15, 20);
        // The offer is 15, or 3 PM. A typed 4 keeps that half of the day and becomes 16, not 4.
        QTest::newRow("12h: 4 keeps the afternoon") << "en"
                                                    << "hour" << keys("4") << QTime(16, 20);
        QTest::newRow("12h: 1 then 2 is noon") << "en"
                                               << "hour" << keys("1 2") << QTime(12, 20);
        QTest::newRow("12h: 1 then 9 reads as 19") << "en"
                                                   << "hour" << keys("1 9") << QTime(19, 20);
        // 0 is no hour on a 12-hour clock, so the key is accepted as a digit but the offered 15
        // stays.
        QTest::newRow("12h: a lone 0 waits") << "en"
                                             << "hour" << keys("0") << QTime(15, 20);
        QTest::newRow("minute: 1 then 5") << "fr"
                                          << "minute" << keys("1 5") << QTime(15, 15);
        // 75 is no minute, so the 5 stands alone, while the hour stays at the offered 15.
        QTest::newRow("minute: 7 then 5 starts anew") << "fr"
                                                      << "minute" << keys("7 5") << QTime(15, 5);
        QTest::newRow("minute: Arabic-Indic digits")
            << "fr"
            << "minute" << QStringList{QStringLiteral("\u0664"), QStringLiteral("\u0665")} << QTime(15, 45);
    }

    void typedDigitsSetTheValue()
    {
        QFETCH(QString, language);
        QFETCH(QString, box);
        QFETCH(QStringList, keys);
        QFETCH(QTime, expected);
        StoreFixture f;
        f.preferences.setUiLanguage(language);
        f.clock.set(local(QDate(2026, 5, 4), {14, 20, 51}));
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        form.shiftDay(1);
        for (const QString& key : keys) {
            const bool taken = box == u"hour" ? form.typeHour(key) : form.typeMinute(key);
            // The return value tells whether the key was accepted as a digit, not whether the
            // value changed: a lone 0 on the 12-hour clock returns true and leaves the hour alone.
            QCOMPARE(taken, key.front().isDigit());
        }
        QCOMPARE(form.due(), local(QDate(2026, 5, 5), expected));
    }

    // Leaving the box ends what was typed: "1", away and back, then "5" is 5, not 15.
    void typingEndsWhenTheBoxIsLeft()
    {
        StoreFixture f;
        f.preferences.setUiLanguage(QStringLiteral("fr"));
        f.clock.set(local(QDate(2026, 5, 4), {14, 20, 51}));
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        form.shiftDay(1);
        form.typeHour(QStringLiteral("1"));
        form.endTyping();
        // 18 would be a valid hour on the French 24-hour clock, so the 8 joins the earlier 1
        // unless endTyping has dropped it.
        form.typeHour(QStringLiteral("8"));
        QCOMPARE(form.hour(), 8);
    }

    // A time typed with the title sets the deadline and the Repeat picker while its chip shows.
    void aTypedTimeSetsTheDeadlineAndRepeat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Moment>("due");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("chip"); // in the fixture's en-US
        const QDate may4(2026, 5, 4);      // a Monday
        QTest::newRow("a time today") << "call mom at 18:30"
                                      << "call mom" << local(may4, {18, 30}) << ""
                                      << "At 6:30 PM";
        // 9:15 has passed on the Monday the form is opened, so the first occurrence is Tuesday.
        // The chip's text has a narrow no-break space before AM.
        QTest::newRow("weekdays") << "standup weekdays at 9:15"
                                  << "standup" << local(may4.addDays(1), {9, 15})
                                  << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"
                                  << "Every weekday at 9:15\u202fAM";
        // An interval keeps its seconds and runs from the moment of saving: 45 minutes are 2700
        // seconds, and the three seconds the clock advances before save make 2703, so it is due at
        // 15:05:54.
        QTest::newRow("every 45 minutes, to the second")
            << "stand up every 45m"
            << "stand up" << local(may4, {14, 20, 51}) + 2703.0 << "FREQ=MINUTELY;INTERVAL=45"
            << "Every 45 minutes";
    }

    void aTypedTimeSetsTheDeadlineAndRepeat()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(Moment, due);
        QFETCH(QString, repeat);
        QFETCH(QString, chip);
        StoreFixture f;
        f.clock.set(local(QDate(2026, 5, 4), {14, 20, 51}));
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        form.setTitle(typed);
        QVERIFY(form.typedTime()->shown());
        QCOMPARE(form.typedTime()->text(), chip);
        // An absent rule is compared as an empty string, which lets the row without a repeat share
        // this check.
        QCOMPARE(form.repeatRule().value_or(QString()), repeat);
        f.clock.advance(3);
        form.save();
        QCOMPARE(f.store->items().size(), 1);
        const Entry made = f.store->items().first();
        QCOMPARE(made.title, title);
        QCOMPARE(made.due, due);
        QCOMPARE(made.repeat.value_or(QString()), repeat);
    }

    // Removed, the chip gives the deadline and the picker back, and the words stay in the title.
    void aRemovedChipPutsTheEditorsBack()
    {
        StoreFixture f;
        f.clock.set(local(QDate(2026, 5, 4), {14, 20, 51}));
        NewReminderForm form(*f.store, f.l10n);
        form.toggle();
        const Moment offered = form.due();
        form.setTitle(QStringLiteral("Gate 9 every day at 8:00"));
        // 8:00 has passed at 14:20, so the first daily occurrence is on the next day.
        QCOMPARE(form.due(), local(QDate(2026, 5, 5), {8, 0}));
        QCOMPARE(form.repeatRule(), std::optional<QString>(QStringLiteral("FREQ=DAILY")));
        form.typedTime()->remove();
        QVERIFY(!form.typedTime()->shown());
        QCOMPARE(form.due(), offered);
        QCOMPARE(form.repeatRule(), std::nullopt);
        // Saving after the removal must use the offered deadline and the whole title. With the
        // chip still shown, the time words would have been taken out of the title.
        form.save();
        QCOMPARE(f.store->items().first().title, QStringLiteral("Gate 9 every day at 8:00"));
        QCOMPARE(f.store->items().first().due, offered);
    }
};

// The form needs no window, so a core application without a GUI is enough. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestNewReminderForm)
#include "tst_newreminderform.moc"
