/*
 * Checks the wording of durations, captions and deadlines in the languages the program has tables
 * for. Each test builds the same chain: in-memory defaults feed the preferences, these feed the
 * localisation object, and the formatter works from that and a manual clock. The tests pin down
 * how seconds are rounded, that units follow the language of the texts while clock times follow
 * the system's locale, and that a changed language shows in a formatter already built.
 */
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "store/preferences.h"
#include "tray/durationtexts.h"

#include <QTest>

class TestDurationTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Plain durations round up, so a countdown shows zero only when nothing is left; precise ones
    // keep the seconds.
    void englishTexts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.2 s rounds up") << "duration" << 0.2 << "1s";
        // Time already overrun is held at zero instead of being shown with a minus sign.
        QTest::newRow("negative shows zero") << "duration" << -3.0 << "0s";
        QTest::newRow("59 s") << "duration" << 59.0 << "59s";
        // From a minute on, seconds are dropped by rounding up to whole minutes: 61 s is just over
        // one minute and gives 2m, and 250 s, a little over four, gives 5m.
        QTest::newRow("61 s rounds up to 2 minutes") << "duration" << 61.0 << "2m";
        QTest::newRow("4 min 10 s shows 5 minutes") << "duration" << 250.0 << "5m";
        // Once there are hours the minutes are shown even when zero, whereas the precise form of
        // 300 s below leaves out its zero seconds.
        QTest::newRow("an hour keeps its zero minutes") << "duration" << 3600.0 << "1h 0m";
        QTest::newRow("1 h 30 m") << "duration" << 5400.0 << "1h 30m";
        QTest::newRow("precise 90 s") << "precise" << 90.0 << "1m 30s";
        QTest::newRow("precise 300 s") << "precise" << 300.0 << "5m";
        // The precise form has no hours: 3690 = 61 × 60 + 30, so the minutes run past 59.
        QTest::newRow("precise 3690 s in minutes") << "precise" << 3690.0 << "61m 30s";
        QTest::newRow("precise 45.7 s") << "precise" << 45.7 << "46s";
        QTest::newRow("caption") << "caption" << 600.0 << "In 10m";
    }

    void englishTexts()
    {
        QFETCH(QString, function);
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        const ManualClock clock;
        const DurationTexts texts(l10n, clock);
        // The column picks the method to call; a value other than "duration" or "precise" goes to
        // pullCaption, so a misspelt name would test the caption.
        const QString actual = function == u"duration"  ? texts.durationText(seconds)
                               : function == u"precise" ? texts.preciseDurationText(seconds)
                                                        : texts.pullCaption(seconds);
        QCOMPARE(actual, expected);
    }

    // Swedish settings and no Swedish table: the texts are English, and so are their units.
    void unitsFollowTheTextsNotALocaleOfAnotherLanguage()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        // Both the preferred languages and the locale name are Swedish, so English units can come
        // only from the language the texts ended up in.
        const L10n l10n(preferences, {QStringLiteral("sv-SE")}, QStringLiteral("sv-SE"));
        const ManualClock clock;
        const DurationTexts texts(l10n, clock);
        QCOMPARE(texts.durationText(240), QStringLiteral("4m"));
        QCOMPARE(texts.pullCaption(240), QStringLiteral("In 4m"));
    }

    void unitsFollowTheInterfaceLanguageAndTimesTheSystem()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        // 2026-12-16 10:00 in Copenhagen (TZ is fixed for the tests).
        const ManualClock clock(Moment::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC)));
        const DurationTexts texts(l10n, clock);
        QCOMPARE(texts.pullDeadline(25 * 60), QStringLiteral("At 10:25 AM"));
        const QString english = texts.durationText(5400);

        // The formatter was built before this change and is not rebuilt, so it must look up the
        // language when it is asked for a text.
        preferences.setUiLanguage(QStringLiteral("da"));
        const QString danish = texts.durationText(5400);
        // The Danish unit for hours is "t", a letter that the English "1h 30m" does not contain.
        QVERIFY2(danish != english && danish.contains(u't'), qPrintable(danish));
        const QString deadline = texts.pullDeadline(25 * 60);
        // The time keeps the form of the en-US locale, AM included, although the words around it
        // are now Danish.
        QVERIFY2(deadline.contains(QStringLiteral("10:25 AM")), qPrintable(deadline));
        // Takes the part of the translated pattern before its placeholder, so the check holds
        // whatever wording the Danish table uses.
        QVERIFY2(
            deadline.startsWith(l10n.string(QStringLiteral("At %@")).section(QStringLiteral("%@"), 0, 0)),
            qPrintable(deadline));

        preferences.setUiLanguage(QStringLiteral("ar"));
        // U+0661 is the Arabic-Indic digit one, which the single hour of 5400 s must produce.
        QVERIFY2(texts.durationText(5400).contains(QChar(0x0661)), "Arabic-Indic digits");

        preferences.setUiLanguage(QStringLiteral("zh-Hans"));
        QCOMPARE(texts.preciseDurationText(45), QStringLiteral("45秒"));
    }

    // Each table's language formats its own units and digits, its counts by its own plural rules
    // (ICU's, so Russian, Polish and Ukrainian few and many forms are never English-style); where
    // the narrow units read as something else, the short ones.
    void unitsInEveryTableLanguage_data()
    {
        // The three texts are for fixed lengths set in the test itself: 90 s precise, 4890 s
        // rounded and a caption for 25 s.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("precise");
        QTest::addColumn<QString>("rounded");
        QTest::addColumn<QString>("caption");
        QTest::newRow("en") << "en"
                            << "1m 30s"
                            << "1h 22m"
                            << "In 25s";
        QTest::newRow("da") << "da"
                            << "1 m og 30 s"
                            << "1 t og 22 m"
                            << "Om 25 s";
        QTest::newRow("es") << "es"
                            << "1min 30s"
                            << "1h 22min"
                            << "En 25s";
        // The caption's wording comes after the duration here, as it does in Japanese, Korean and
        // Turkish, so a caption has to be filled into the language's own pattern and cannot be
        // made by putting a word in front.
        QTest::newRow("zh-Hans") << "zh-Hans"
                                 << "1分钟30秒"
                                 << "1小时22分钟"
                                 << "25秒后";
        QTest::newRow("fr") << "fr"
                            << "1min 30s"
                            << "1h 22min"
                            << "Dans 25s";
        // German uses the longer abbreviations, and its list separator brings a comma between the
        // parts.
        QTest::newRow("de") << "de"
                            << "1 Min., 30 Sek."
                            << "1 Std., 22 Min."
                            << "In 25 Sek.";
        QTest::newRow("ja") << "ja"
                            << "1 分 30 秒"
                            << "1 時間 22 分"
                            << "25 秒後";
        QTest::newRow("ru") << "ru"
                            << "1 мин 30 с"
                            << "1 ч 22 мин"
                            << "Через 25 с";
        QTest::newRow("it") << "it"
                            << "1min 30s"
                            << "1h 22min"
                            << "Tra 25s";
        QTest::newRow("nl") << "nl"
                            << "1 m, 30 s"
                            << "1 u, 22 m"
                            << "Over 25 s";
        QTest::newRow("pl") << "pl"
                            << "1 min i 30 s"
                            << "1 h i 22 min"
                            << "Za 25 s";
        QTest::newRow("ko") << "ko"
                            << "1분 30초"
                            << "1시간 22분"
                            << "25초 후";
        QTest::newRow("tr") << "tr"
                            << "1 dk. 30 sn."
                            << "1 sa. 22 dk."
                            << "25 sn. sonra";
        QTest::newRow("uk") << "uk"
                            << "1 хв і 30 с"
                            << "1 год і 22 хв"
                            << "Через 25 с";
    }

    void unitsInEveryTableLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, precise);
        QFETCH(QString, rounded);
        QFETCH(QString, caption);
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        // Overrides the English system language given above, so each row depends on the chosen
        // table and not on the machine's settings.
        preferences.setUiLanguage(language);
        const ManualClock clock;
        const DurationTexts texts(l10n, clock);
        QCOMPARE(texts.preciseDurationText(90), precise);
        // 82 × 60 - 30 = 4890 s is 81.5 minutes; rounding up gives 82, shown as 1 hour and 22
        // minutes. Rounding down would show 21.
        QCOMPARE(texts.durationText(82 * 60 - 30), rounded);
        QCOMPARE(texts.pullCaption(25), caption);
    }

    // A locale name ICU cannot use still gives units: its neutral ones for a name that is no
    // language tag, the process's for a language it has no data for.
    void unusableLocaleNamesStillFormat_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("POSIX name, not a tag") << "en_US.UTF-8"
                                               << "1 min, 30 s";
        QTest::newRow("ill-formed tag") << "en-US-"
                                        << "1 min, 30 s";
        // This name is well formed, so it is not treated like the two above: the result has the
        // narrow English units, without the spaces and comma of the neutral form.
        QTest::newRow("unknown language") << "xx-YY"
                                          << "1m 30s";
    }

    void unusableLocaleNamesStillFormat()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, expected);
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        // Only the locale name varies. The preferred language stays English and no interface
        // language is set, so a difference in the result comes from how that name is handled.
        const L10n l10n(preferences, {QStringLiteral("en-US")}, localeName);
        const ManualClock clock;
        const DurationTexts texts(l10n, clock);
        QCOMPARE(texts.preciseDurationText(90), expected);
    }
};

QTEST_GUILESS_MAIN(TestDurationTexts)
#include "tst_durationtexts.moc"
