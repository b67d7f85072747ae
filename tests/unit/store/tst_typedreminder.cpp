/*
 * Checks how a typed line is split into a title, a time and an optional repeat rule. The reader is
 * given the text, the word lists of one locale and the current moment, so the table rows are
 * repeatable: all are read as if at one fixed Monday morning. A result holds either a length in
 * seconds or a due moment, plus the range of the text that spelled it. Word lists are built once
 * per locale and shared by the tests.
 */
#include "store/typedreminder.h"
#include "store/typedwords.h"

#include <QTest>

// Runs in Europe/Copenhagen (the tests' time zone), on Monday 4 January 2027 at 10:00.

namespace {

const QDate monday(2027, 1, 4);

Moment local(QDate date, QTime time)
{
    return Moment::fromDateTime(QDateTime(date, time, Qt::LocalTime));
}

// Built from monday, which must stay defined above it: globals in one source file are initialised
// in the order they appear.
const Moment now = local(monday, QTime(10, 0));

// Building a locale's lists is done once and kept for the whole run. The reference points into the
// hash, and inserting another locale may move its contents, so finish with one result before
// asking for the next.
const TypedWords& wordsFor(const QString& locale)
{
    static QHash<QString, TypedWords> cache;
    if (!cache.contains(locale))
        cache.insert(locale, TypedWords::forLocale(locale));
    return *cache.find(locale);
}

} // namespace

class TestTypedReminder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("seconds"); // < 0: a due moment instead
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("repeat"); // the RRULE, "" for none
        QTest::addColumn<QString>("timeWords");

        const QString en = QStringLiteral("en-US");
        const QString fr = QStringLiteral("fr");
        const QString es = QStringLiteral("es");
        // Days are counted from the fixed Monday, so at(4, 7, 0) is Friday 8 January at 7:00.
        const auto at = [](int addDays, int h, int m) {
            return QDateTime(monday.addDays(addDays), QTime(h, m), Qt::LocalTime);
        };
        // QTestData cannot be copied, and a lambda's deduced return type would drop the reference
        // and try to. std::ref hands back the row itself, so the << after the call goes on filling
        // its remaining columns.
        const auto row = [](const char* name, const QString& locale, const char* text) {
            return std::ref(QTest::newRow(name) << locale << QString::fromUtf8(text));
        };
        // Fill the due and repeat columns in rows that have no such value; reads() does not look
        // at due when seconds is zero or more.
        const QDateTime none;
        const QString once;

        // English
        row("timer at the end", en, "tea 4m") << true << "tea" << 240.0 << none << once << "4m";
        row("time of day", en, "call mom at 18:30")
            << true << "call mom" << -1.0 << at(0, 18, 30) << once << "at 18:30";
        row("timer at the start", en, "in 2 hours pay rent")
            << true << "pay rent" << 7200.0 << none << once << "in 2 hours";
        // A repeating length first falls due after one interval, 45 × 60 = 2700 s, and the same
        // interval goes into the rule.
        row("every 45 minutes", en, "stand up every 45m")
            << true << "stand up" << 2700.0 << none << "FREQ=MINUTELY;INTERVAL=45"
            << "every 45m";
        // 9:15 has passed at 10:00 on Monday, so the first occurrence is Tuesday, the next day the
        // rule allows.
        row("weekdays, today's passed", en, "standup weekdays at 9:15")
            << true << "standup" << -1.0 << at(1, 9, 15) << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"
            << "weekdays at 9:15";
        row("only a time: untitled", en, "4m") << true << "" << 240.0 << none << once << "4m";
        row("hours and minutes", en, "tea 1h30m") << true << "tea" << 5400.0 << none << once << "1h30m";
        // Units add up, 2 × 3600 + 5 × 60 = 7500, and the leading "for" counts as part of the
        // time, not of the title.
        row("words for units", en, "bake for 2 hours 5 minutes")
            << true << "bake" << 7500.0 << none << once << "for 2 hours 5 minutes";
        row("an hour", en, "nap in an hour") << true << "nap" << 3600.0 << none << once << "in an hour";
        row("passed today: tomorrow", en, "at 9 pay rent")
            << true << "pay rent" << -1.0 << at(1, 9, 0) << once << "at 9";
        row("tomorrow, am", en, "dentist tomorrow at 9am")
            << true << "dentist" << -1.0 << at(1, 9, 0) << once << "tomorrow at 9am";
        // 12 pm is 12:00, not 24:00, and at 10:00 it is still ahead, so the due day is today.
        row("noon as 12 pm", en, "lunch at 12pm")
            << true << "lunch" << -1.0 << at(0, 12, 0) << once << "at 12pm";
        row("a weekday", en, "gym on friday at 7:00")
            << true << "gym" << -1.0 << at(4, 7, 0) << once << "on friday at 7:00";
        // Today is Monday but 7:00 has passed, so the first occurrence is a week on, not tomorrow
        // as it would be without a named day.
        row("weekly", en, "gym every monday at 7") << true << "gym" << -1.0 << at(7, 7, 0) << "FREQ=WEEKLY"
                                                   << "every monday at 7";
        row("daily", en, "water plants every day at 8:00")
            << true << "water plants" << -1.0 << at(1, 8, 0) << "FREQ=DAILY"
            << "every day at 8:00";
        row("every two hours", en, "every 2 hours drink water")
            << true << "drink water" << 7200.0 << none << "FREQ=HOURLY;INTERVAL=2"
            << "every 2 hours";
        // The comma goes into neither the title nor the time words.
        row("a joining comma", en, "tea, 4m") << true << "tea" << 240.0 << none << once << "4m";
        row("case and the time first", en, "At 18:30 Call Mom")
            << true << "Call Mom" << -1.0 << at(0, 18, 30) << once << "At 18:30";
        row("a number in the title", en, "buy 2 apples") << false << "" << 0.0 << none << once << "";
        row("an emergency number", en, "call 911") << false << "" << 0.0 << none << once << "";
        // "4m" is a valid length but follows a letter of the same word, so it is not taken. The
        // Chinese row below has no space before its digit either and is accepted.
        row("inside a word", en, "convert mp4m") << false << "" << 0.0 << none << once << "";
        row("no such hour", en, "report at 25:00") << false << "" << 0.0 << none << once << "";
        row("no length", en, "tea 0m") << false << "" << 0.0 << none << once << "";
        // One length cannot hold the same unit twice, so only the last part is the time, 5 × 60 =
        // 300, and "4m" stays in the title.
        row("a unit twice", en, "tea 4m 5m") << true << "tea 4m" << 300.0 << none << once << "5m";
        row("a day without a time", en, "pay rent tomorrow") << false << "" << 0.0 << none << once << "";
        // The line is refused outright rather than read as a single timer of 30 s.
        row("seconds do not repeat", en, "blink every 30s") << false << "" << 0.0 << none << once << "";
        // 9000 hours are 375 days.
        row("longer than a year", en, "wait 9000 hours") << false << "" << 0.0 << none << once << "";

        // French: ICU's units, weekdays, "dans", "demain" and "à"
        row("fr minutes", fr, "thé 4 min") << true << "thé" << 240.0 << none << once << "4 min";
        row("fr dans", fr, "payer le loyer dans 2 heures")
            << true << "payer le loyer" << 7200.0 << none << once << "dans 2 heures";
        // Between two numbers the "h" parts hour from minutes, giving a time of day; it is not a
        // length of 18 hours and 30 minutes.
        row("fr à 18h30", fr, "appeler maman à 18h30")
            << true << "appeler maman" << -1.0 << at(0, 18, 30) << once << "à 18h30";
        // Monday at 9:00 is already past at 10:00, so the weekday means next Monday, seven days
        // on.
        row("fr weekday", fr, "réunion lundi à 9:00")
            << true << "réunion" << -1.0 << at(7, 9, 0) << once << "lundi à 9:00";
        row("fr demain", fr, "courir demain à 7:30")
            << true << "courir" << -1.0 << at(1, 7, 30) << once << "demain à 7:30";
        row("fr English too", fr, "thé 4m") << true << "thé" << 240.0 << none << once << "4m";
        row("fr every", fr, "étirements every 45 minutes")
            << true << "étirements" << 2700.0 << none << "FREQ=MINUTELY;INTERVAL=45"
            << "every 45 minutes";

        // Spanish
        row("es minutos", es, "té 4 minutos") << true << "té" << 240.0 << none << once << "4 minutos";
        row("es dentro de", es, "pagar el alquiler dentro de 2 horas")
            << true << "pagar el alquiler" << 7200.0 << none << once << "dentro de 2 horas";
        row("es mañana", es, "llamar a mamá mañana 18:30")
            << true << "llamar a mamá" << -1.0 << at(1, 18, 30) << once << "mañana 18:30";
        // Weekday names match without their accents. Wednesday is two days after the fixed Monday.
        row("es weekday, accent left out", es, "reunion miercoles 9:00")
            << true << "reunion" << -1.0 << at(2, 9, 0) << once << "miercoles 9:00";
        // Scripts without spaces, and digits of another script
        row("zh minutes", QStringLiteral("zh-Hans"), "喝茶4分钟")
            << true << "喝茶" << 240.0 << none << once << "4分钟";
        // The Arabic-Indic digit is read as 4, giving 240 s, while the time words keep the digit
        // as typed.
        row("ar digits", QStringLiteral("ar"), "شاي ٤ دقائق")
            << true << "شاي" << 240.0 << none << once << "٤ دقائق";
        row("es a number in the title", es, "comprar 2 manzanas") << false << "" << 0.0 << none << once << "";
    }

    void reads()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, recognised);
        QFETCH(QString, title);
        QFETCH(double, seconds);
        QFETCH(QDateTime, due);
        QFETCH(QString, repeat);
        QFETCH(QString, timeWords);

        const std::optional<TypedReminder> read = TypedReminders::read(text, wordsFor(locale), now);
        QCOMPARE(read.has_value(), recognised);
        // A refused line has no result to look into, and reading through the empty optional would
        // be undefined.
        if (!read)
            return;
        QCOMPARE(read->title, title);
        // Exactly one of seconds and due may be set, so each branch also checks that the other is
        // empty.
        if (seconds >= 0) {
            QCOMPARE(read->seconds, std::optional<double>(seconds));
            QVERIFY(!read->due);
        } else {
            QVERIFY(!read->seconds);
            QCOMPARE(read->due, std::optional<Moment>(Moment::fromDateTime(due)));
        }
        QCOMPARE(read->repeat ? read->repeat->text() : QString(), repeat);
        // The range runs from timeStart up to but not including timeEnd, in the original text: in
        // "tea 4m" it is 4 to 6. Cutting it out checks that case and digits are left as typed.
        QCOMPARE(text.sliced(read->timeStart, read->timeEnd - read->timeStart), timeWords);
    }

    // 02:30 does not exist on the day summer time starts here: the next day that has it.
    void aSkippedTimeIsTakenTheNextDay()
    {
        // At 1:00 the wanted 2:30 would still lie ahead today, but the clock jumps from 2:00 to
        // 3:00 that night, so only the missing hour can push it to the 29th.
        const Moment before = local(QDate(2027, 3, 28), QTime(1, 0));
        const std::optional<TypedReminder> read =
            TypedReminders::read(u"bake at 2:30", wordsFor(QStringLiteral("en")), before);
        QVERIFY(read);
        QCOMPARE(read->due, std::optional<Moment>(local(QDate(2027, 3, 29), QTime(2, 30))));
    }

    void theWordsOfALanguageComeFromIcu()
    {
        const TypedWords& fr = wordsFor(QStringLiteral("fr"));
        QVERIFY(fr.hours.contains(QStringList{QStringLiteral("heures")}));
        // Weekdays are indexed from Monday as 0, so index 2 below is Wednesday.
        QVERIFY(fr.weekdayNames[0].contains(QStringList{QStringLiteral("lundi")}));
        QVERIFY(fr.tomorrow.contains(QStringList{QStringLiteral("demain")}));
        QVERIFY(fr.in.contains(QStringList{QStringLiteral("dans")}));
        const TypedWords& es = wordsFor(QStringLiteral("es"));
        // A phrase is stored as a list of its words, so "dentro de" is one entry of two strings.
        // The added parentheses stop the comma from splitting the macro's arguments.
        QVERIFY(es.in.contains((QStringList{QStringLiteral("dentro"), QStringLiteral("de")})));
        QVERIFY(es.weekdayNames[2].contains(QStringList{QStringLiteral("miercoles")}));
    }
};

QTEST_APPLESS_MAIN(TestTypedReminder)
#include "tst_typedreminder.moc"
