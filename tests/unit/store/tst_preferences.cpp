/*
 * Pins down how Preferences turns raw stored values into settings and writes them back, using an
 * in-memory map as storage. The reading cases fill the map and then call a getter, while the
 * writing case calls setters and inspects the map. The readers differ in strictness: the two alert
 * and countdown switches stay on unless a real false is stored, the scale takes numbers alone, and
 * sync also accepts 1 and "YES".
 */
#include "memorydefaults.h"
#include "store/preferences.h"

#include <QTest>

class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstLaunchDefaults()
    {
        MemoryDefaults defaults;
        const Preferences preferences(defaults);
        QCOMPARE(preferences.countdown(), true);
        QCOMPARE(preferences.dragScale(), 1.0);
        QCOMPARE(preferences.advanceAlert(), true);
        QCOMPARE(preferences.sync(), false);
        QCOMPARE(preferences.reminderList(), QString());
        QCOMPARE(preferences.uiLanguage(), QString());
        QCOMPARE(preferences.appearance(), QStringLiteral("automatic"));
        // Reading a default must not store it, so a key that was not set stays absent.
        QCOMPARE(defaults.writes, 0);
    }

    void readerRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("advanceAlert false") << "advanceAlert" << QVariant(false) << QVariant(false);
        // Text and numbers are not converted: "NO" and 0 both give the default, true. QVariant's
        // own conversion would turn the 0 into false.
        QTest::newRow("advanceAlert as text reads on")
            << "advanceAlert" << QVariant(QStringLiteral("NO")) << QVariant(true);
        QTest::newRow("advanceAlert as 0 reads on")
            << "advanceAlert" << QVariant(qint64(0)) << QVariant(true);
        QTest::newRow("countdown false") << "countdown" << QVariant(false) << QVariant(false);
        QTest::newRow("countdown as text reads on")
            << "countdown" << QVariant(QStringLiteral("false")) << QVariant(true);
        QTest::newRow("dragScale real") << "dragScale" << QVariant(1.4) << QVariant(1.4);
        QTest::newRow("dragScale integer") << "dragScale" << QVariant(qint64(2)) << QVariant(2.0);
        // The text is not parsed, so the result is the default 1.0 and not 1.4, although QVariant
        // could convert it.
        QTest::newRow("dragScale text") << "dragScale" << QVariant(QStringLiteral("1.4")) << QVariant(1.0);
        QTest::newRow("dragScale Boolean") << "dragScale" << QVariant(true) << QVariant(1.0);
        QTest::newRow("sync true") << "sync" << QVariant(true) << QVariant(true);
        QTest::newRow("sync integer 1") << "sync" << QVariant(qint64(1)) << QVariant(true);
        QTest::newRow("sync text YES") << "sync" << QVariant(QStringLiteral("YES")) << QVariant(true);
        QTest::newRow("sync text no") << "sync" << QVariant(QStringLiteral("no")) << QVariant(false);
        // Bytes are refused even though the integer 1 in an earlier row turns sync on.
        QTest::newRow("sync data") << "sync" << QVariant(QByteArray("1")) << QVariant(false);
        QTest::newRow("uiLanguage not text") << "uiLanguage" << QVariant(qint64(3)) << QVariant(QString());
    }

    void readerRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        MemoryDefaults defaults;
        defaults.values.insert(key, stored);
        const Preferences preferences(defaults);
        QVariant actual;
        // A key without its own branch ends up at uiLanguage(), so a row for another key needs a
        // branch here first.
        if (key == u"advanceAlert")
            actual = preferences.advanceAlert();
        else if (key == u"countdown")
            actual = preferences.countdown();
        else if (key == u"dragScale")
            actual = preferences.dragScale();
        else if (key == u"sync")
            actual = preferences.sync();
        else
            actual = preferences.uiLanguage();
        QCOMPARE(actual, expected);
    }

    void writesKeepTheKey()
    {
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        preferences.setAdvanceAlert(false);
        QCOMPARE(defaults.values.value(QStringLiteral("advanceAlert")), QVariant(false));
        // True is also the default, yet it is stored explicitly and the key is not removed.
        preferences.setAdvanceAlert(true);
        QCOMPARE(defaults.values.value(QStringLiteral("advanceAlert")), QVariant(true));
        preferences.setReminderList(QString());
        // The check uses contains() because value() gives an empty string for an absent key too.
        QVERIFY2(defaults.values.contains(QStringLiteral("reminderList")),
                 "choosing the default list stores \"\"");
        QCOMPARE(defaults.values.value(QStringLiteral("reminderList")).toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
