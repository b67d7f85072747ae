/*
 * Checks how texts are chosen and built: the table of languages, the language picked from the
 * preference and the system list, placeholders, plural counts, sentence joining and text
 * direction. Functions ending in _data supply rows, and Qt Test runs the slot of the same name
 * once for each row. Tests that look texts up put an L10n over Preferences on in-memory defaults
 * and set the language only afterwards, so they also show that the preference is read at the time
 * of the call.
 */
#include "l10n/applanguage.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "store/preferences.h"

#include <QSignalSpy>
#include <QTest>

class TestL10n : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageTable()
    {
        const QList<AppLanguage::Row>& rows = AppLanguage::all();
        QCOMPARE(rows.size(), 21);
        QStringList codes;
        for (const AppLanguage::Row& row : rows)
            codes << row.code;
        // The order is part of the check, and the name checks below pick rows by position. The
        // first row has an empty code, the preference value with which the system's languages
        // decide.
        QCOMPARE(codes, (QStringList{"",   "en", "da", "es", "zh-Hans", "hi", "ar", "fr", "bn", "pt", "id",
                                     "ur", "de", "ja", "ru", "it",      "nl", "pl", "ko", "tr", "uk"}));
        QCOMPARE(rows.at(4).name, QStringLiteral("简体中文"));
        // The letter ñ can be stored as one code point or as n with a combining tilde. Normalizing
        // the expected text makes the comparison independent of how this source was saved.
        QCOMPARE(rows.at(3).name, QStringLiteral("Español").normalized(QString::NormalizationForm_C));
        // Each language is named in its own script, as its speakers look for it.
        QCOMPARE(rows.at(13).name, QStringLiteral("日本語"));
        QCOMPARE(rows.at(14).name, QStringLiteral("Русский"));
        QCOMPARE(rows.at(18).name, QStringLiteral("한국어"));
        QCOMPARE(rows.at(20).name, QStringLiteral("Українська"));
        // QString compares code units, so a name in decomposed form would look the same on screen
        // and still be unequal to its composed form.
        for (const AppLanguage::Row& row : rows)
            QVERIFY2(row.name == row.name.normalized(QString::NormalizationForm_C), qPrintable(row.code));
    }

    void lookupFollowsTheChoiceAtEveryCall_data()
    {
        QTest::addColumn<QString>("uiLanguage");
        QTest::addColumn<QStringList>("systemLanguages");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedLocale");
        // A chosen language with a table wins over the system list.
        QTest::newRow("chosen Danish") << "da" << QStringList{"fr-FR"} << "da"
                                       << "da";
        // The first system language with a table wins. The region survives here because the system
        // locale given to L10n is French too.
        QTest::newRow("system French") << "" << QStringList{"fr-FR", "en-US"} << "fr"
                                       << "fr-FR";
        // Numbers and units follow the language of the texts, not a locale of another language.
        QTest::newRow("system Chinese China") << "" << QStringList{"zh-CN"} << "zh-Hans"
                                              << "zh-Hans";
        // Traditional Chinese is not served by the zh-Hans table, so the search moves on to pt-BR,
        // which matches pt without its region.
        QTest::newRow("system Traditional Chinese falls to next")
            << "" << QStringList{"zh-TW", "pt-BR"} << "pt"
            << "pt";
        // With no match in the whole list, English is the last resort.
        QTest::newRow("system without a table") << "" << QStringList{"sv-SE"} << "en"
                                                << "en";
        // A stored code without a table is treated like no choice, so the system list decides.
        QTest::newRow("hand-written code without table") << "sv" << QStringList{"es-ES"} << "es"
                                                         << "es";
        QTest::newRow("system Austrian German") << "" << QStringList{"de-AT"} << "de"
                                                << "de";
        QTest::newRow("system Ukrainian after one without a table")
            << "" << QStringList{"sv-SE", "uk-UA"} << "uk"
            << "uk";
        QTest::newRow("chosen Korean") << "ko" << QStringList{"ja-JP"} << "ko"
                                       << "ko";
    }

    void lookupFollowsTheChoiceAtEveryCall()
    {
        QFETCH(QString, uiLanguage);
        QFETCH(QStringList, systemLanguages);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedLocale);
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        // The system locale is fr-FR in each row, so only the row that ends up in French expects a
        // region; the others expect the bare language code.
        const L10n l10n(preferences, systemLanguages, QStringLiteral("fr-FR"));
        // Set after the L10n is made: a language remembered at construction would fail the rows
        // with a chosen language.
        preferences.setUiLanguage(uiLanguage);
        QCOMPARE(l10n.effectiveLanguageCode(), expectedCode);
        QCOMPARE(l10n.localeName(), expectedLocale);
        const QString reminder = l10n.string(QStringLiteral("Reminder"));
        // If a table lacked the text, value() would give an empty string while the lookup gives
        // the English key, so the comparison in the other branch also catches a missing
        // translation.
        if (expectedCode == u"en")
            QCOMPARE(reminder, QStringLiteral("Reminder"));
        else
            QCOMPARE(reminder, L10n::loadTable(expectedCode).value(QStringLiteral("Reminder")));
    }

    void missingKeysShowEnglish()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        preferences.setUiLanguage(QStringLiteral("da"));
        // The key comes back with its placeholder untouched; only format() fills it in.
        QCOMPARE(l10n.string(QStringLiteral("No such text %@")), QStringLiteral("No such text %@"));
        QCOMPARE(l10n.format(QStringLiteral("No such text %@"), QStringLiteral("here")),
                 QStringLiteral("No such text here"));
        // English needs no table: each key is the English text.
        preferences.setUiLanguage(QStringLiteral("en"));
        QVERIFY(L10n::hasTable(QStringLiteral("en")));
        QCOMPARE(l10n.string(QStringLiteral("Sync with reminder lists")),
                 QStringLiteral("Sync with reminder lists"));
        QCOMPARE(l10n.string(QStringLiteral("Reminder")), QStringLiteral("Reminder"));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "In %@" << QStringList{"5m"} << "In 5m";
        QTest::newRow("two in order") << "%@ of %@" << QStringList{"1", "2"} << "1 of 2";
        // Numbered placeholders count from one, so a translation can change the word order: %2$@
        // takes "b" although it comes first.
        QTest::newRow("positional") << "%2$@ – %1$@" << QStringList{"a", "b"} << "b – a";
        // A doubled percent sign gives one sign and uses up no argument, so "done" is still there
        // for %@.
        QTest::newRow("percent") << "100%% %@" << QStringList{"done"} << "100% done";
        // A placeholder without an argument becomes empty, and the space before it stays.
        QTest::newRow("missing argument") << "At %@" << QStringList{} << "At ";
        // A single percent sign at the end starts no placeholder and is kept.
        QTest::newRow("trailing percent") << "50%" << QStringList{} << "50%";
    }

    void placeholders()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(fillPlaceholders(format, arguments), expected);
    }

    // Counts take the form each language's plural rules pick, with the locale's digits.
    void countsFollowPluralRules_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en one") << "en" << qint64(1) << "1 reminder";
        QTest::newRow("en other") << "en" << qint64(2) << "2 reminders";
        // Russian uses "one" for numbers ending in 1 except those ending in 11, so 21 takes the
        // singular form.
        QTest::newRow("ru one") << "ru" << qint64(21) << "21 напоминание";
        QTest::newRow("ru few") << "ru" << qint64(22) << "22 напоминания";
        QTest::newRow("ru many") << "ru" << qint64(25) << "25 напоминаний";
        // The teens are an exception: 12 ends in 2 like 22, but takes "many" rather than "few".
        QTest::newRow("ru many teen") << "ru" << qint64(12) << "12 напоминаний";
        QTest::newRow("pl few") << "pl" << qint64(24) << "24 przypomnienia";
        // Unlike in Russian, the Polish "one" is for 1 alone, so 21 takes "many".
        QTest::newRow("pl many after one") << "pl" << qint64(21) << "21 przypomnień";
        QTest::newRow("uk one") << "uk" << qint64(101) << "101 нагадування";
        QTest::newRow("uk many") << "uk" << qint64(11) << "11 нагадувань";
        // The Arabic form for two is a word of its own, so no digit appears in the result.
        QTest::newRow("ar two") << "ar" << qint64(2) << "تذكيران";
        QTest::newRow("ar few in Arabic digits") << "ar" << qint64(3) << "٣ تذكيرات";
        QTest::newRow("de thousands grouped") << "de" << qint64(1200) << "1.200 Erinnerungen";
    }

    void countsFollowPluralRules()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        preferences.setUiLanguage(language);
        // The English ICU message is the key. Its translation may have more forms than the two
        // given here, and # becomes the count written for the locale.
        QCOMPARE(l10n.plural(QStringLiteral("{count, plural, one {# reminder} other {# reminders}}"), count),
                 expected);
    }

    // A message ICU cannot read gives nothing; one missing from a table still counts, in English.
    void unreadableCountMessages()
    {
        // The outer brace is never closed, so ICU rejects the pattern.
        QCOMPARE(formatCount(QStringLiteral("{count, plural, one {# x}"), 1, QStringLiteral("en")),
                 QString());
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        preferences.setUiLanguage(QStringLiteral("ru"));
        // Russian rules would pick "many" for 5, a form this message lacks; the expected result is
        // the English "other" form.
        QCOMPARE(l10n.plural(QStringLiteral("{count, plural, one {# thing} other {# things}}"), 5),
                 QStringLiteral("5 things"));
    }

    void sentencesJoin_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin") << "Not set up."
                               << "Use apt."
                               << "Not set up. Use apt.";
        // The full-width stop already carries its own spacing, so no space is added after it.
        QTest::newRow("japanese") << "未設定です。"
                                  << "apt を使います。"
                                  << "未設定です。apt を使います。";
        QTest::newRow("chinese question") << "好吗？"
                                          << "是。"
                                          << "好吗？是。";
        // Korean ends sentences with the ASCII full stop and puts spaces between them, so it is
        // joined like Latin text.
        QTest::newRow("korean keeps its space") << "없습니다."
                                                << "다시."
                                                << "없습니다. 다시.";
        // An empty first sentence must not leave a space at the front.
        QTest::newRow("empty first") << ""
                                     << "Use apt."
                                     << "Use apt.";
    }

    void sentencesJoin()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QCOMPARE(joinSentences(first, second), expected);
    }

    void rightToLeftLanguages()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        const L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US"));
        for (const QString& code : {QStringLiteral("ar"), QStringLiteral("ur")}) {
            preferences.setUiLanguage(code);
            QVERIFY(l10n.isRightToLeft());
        }
        // The same L10n goes back to left-to-right, so the direction follows the preference and is
        // not kept from the languages before.
        preferences.setUiLanguage(QStringLiteral("hi"));
        QVERIFY(!l10n.isRightToLeft());
    }
};

// Only a QCoreApplication is made, so these tests need no display. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
