/*
 * Checks the sentences that RepeatTexts::describe makes from a recurrence rule, a moment and a
 * language, and that the picker's names line up with its kinds. Rows from describes_data reach
 * describes, which sets the row's language on the shared Preferences before the L10n built on it
 * is used. That setting outlasts a row, so both tests set the language they need first.
 */
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "repeattexts.h"
#include "store/preferences.h"

#include <QTest>

// Rules in words, in English and in two tables of other scripts and word orders; the suite runs
// in Central European time. 5 May 2026 is a Tuesday.
class TestRepeatTexts : public QObject
{
    Q_OBJECT

    MemoryDefaults defaults;
    // Members are initialised in declaration order and each takes the one above it, so the order
    // must stay.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en-GB")}, QStringLiteral("en-GB")};

    // Local time; supplies whatever a rule leaves out, such as the weekday, the day of the month
    // or the time.
    static Moment tuesday0915() { return Moment::fromDateTime(QDateTime(QDate(2026, 5, 5), QTime(9, 15))); }

private Q_SLOTS:
    void describes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        // An empty language expects the English texts.
        QTest::newRow("weekdays") << ""
                                  << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"
                                  << "Every weekday at 09:15";
        QTest::newRow("daily") << ""
                               << "FREQ=DAILY"
                               << "Every day at 09:15";
        // Without BYDAY the weekday comes from the moment, hence Tuesday.
        QTest::newRow("weekly") << ""
                                << "FREQ=WEEKLY"
                                << "Every Tuesday at 09:15";
        QTest::newRow("monthly") << ""
                                 << "FREQ=MONTHLY"
                                 << "Every month on day 5 at 09:15";
        QTest::newRow("45 minutes") << ""
                                    << "FREQ=MINUTELY;INTERVAL=45"
                                    << "Every 45 minutes";
        QTest::newRow("an hour") << ""
                                 << "FREQ=HOURLY"
                                 << "Every hour";
        QTest::newRow("3 times") << ""
                                 << "FREQ=DAILY;COUNT=3"
                                 << "Every day at 09:15, 3 times";
        QTest::newRow("the last") << ""
                                  << "FREQ=DAILY;COUNT=1"
                                  << "Every day at 09:15, for the last time";
        // UNTIL is in UTC: 21:59:59 is 23:59:59 on 30 June in Central European summer time, but
        // already 1 July three hours ahead of UTC.
        QTest::newRow("until") << ""
                               << "FREQ=DAILY;UNTIL=20260630T215959Z"
                               << "Every day at 09:15, until 30 Jun 2026";
        // The last weekday of a month, 29 May in 2026: a valid rule with no wording of its own, so
        // it gets a general text, not an empty one.
        QTest::newRow("set elsewhere") << ""
                                       << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"
                                       << "Repeats (set elsewhere)";
        QTest::newRow("French weekly") << "fr"
                                       << "FREQ=WEEKLY"
                                       << "Chaque mardi à 09:15";
        QTest::newRow("French minutes") << "fr"
                                        << "FREQ=MINUTELY;INTERVAL=45"
                                        << "Toutes les 45 minutes";
        QTest::newRow("Arabic, its digits") << "ar"
                                            << "FREQ=MINUTELY;INTERVAL=45"
                                            << "كل ٤٥ دقيقة";
    }

    void describes()
    {
        QFETCH(QString, language);
        QFETCH(QString, rule);
        QFETCH(QString, text);
        preferences.setUiLanguage(language);
        QCOMPARE(RepeatTexts::describe(rule, tuesday0915(), l10n), text);
        // Text that is no rule gives an empty string, checked in every row's language.
        QCOMPARE(RepeatTexts::describe(QStringLiteral("not a rule"), tuesday0915(), l10n), QString());
    }

    void pickerChoicesMatchTheirRules()
    {
        // Slots run in declaration order, so the last row above leaves Arabic set; the names below
        // are English.
        preferences.setUiLanguage(QString());
        const QStringList names = RepeatTexts::choiceNames(l10n);
        QCOMPARE(names.size(), RepeatTexts::choiceKinds().size());
        QCOMPARE(names.first(), QStringLiteral("Never"));
        // No kind at all stands for "Never", at the same index in both lists.
        QCOMPARE(RepeatTexts::choiceKinds().first(), std::nullopt);
        QCOMPARE(names.at(2), QStringLiteral("Weekdays"));
        QCOMPARE(RepeatTexts::choiceKinds().at(2), RepeatRule::Kind::Weekdays);
    }
};

QTEST_GUILESS_MAIN(TestRepeatTexts)
#include "tst_repeattexts.moc"
