/*
 * Checks how XdgAutostart switches a program's start at login on and off through a desktop entry
 * on disk. The tests share one temporary folder, whose autostart subfolder is cleared before each
 * test and each data row, so none sees an entry left by another. Some let registerItem write the
 * entry and read its text back, others plant a text first and ask isEnabled what it makes of it.
 * An empty string from registerItem means success and anything else is the message for the user,
 * so the comparisons with QString() are checks for success.
 */
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "store/preferences.h"
#include "xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class XdgAutostartTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString entryPath() const
    {
        return m_dir.filePath(QStringLiteral("autostart/brisvale-reminder.desktop"));
    }

    // Plants an entry as if something else had written it. The file is closed when the function
    // returns, so the bytes are on disk before a test asks isEnabled. A failed QVERIFY here leaves
    // only this helper, not the test that called it.
    void write(const QByteArray& text)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("autostart")));
        QFile file(entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. It removes a folder only: a
    // plain file standing at that path stays, so tests that put one there remove it themselves.
    void init() { QDir(m_dir.filePath(QStringLiteral("autostart"))).removeRecursively(); }

    void defaultPathFollowsXdgConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        QCOMPARE(XdgAutostart::defaultEntryPath(), entryPath());
        // A relative value is not a base directory and is ignored.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        QCOMPARE(XdgAutostart::defaultEntryPath(),
                 QDir::homePath() + QStringLiteral("/.config/autostart/brisvale-reminder.desktop"));
        // The environment belongs to the whole process, so the variable is cleared again for the
        // tests that follow.
        qunsetenv("XDG_CONFIG_HOME");
    }

    void registerWritesAnEntryAndUnregisterRemovesIt()
    {
        XdgAutostart item(entryPath(), QStringLiteral("/opt/brisvale/bin/brisvale-reminder"));
        QVERIFY(!item.isEnabled());
        QCOMPARE(item.registerItem(), QString());
        QVERIFY(item.isEnabled());
        QFile file(entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        // The leading line break ties the key to the start of a line; without it the TryExec line
        // would satisfy the search for Exec too.
        QVERIFY(text.contains("\nExec=/opt/brisvale/bin/brisvale-reminder\n"));
        // Once the package is removed, sessions skip the entry instead of starting a missing binary.
        QVERIFY(text.contains("\nTryExec=/opt/brisvale/bin/brisvale-reminder\n"));
        QVERIFY(!text.contains("Hidden"));
        file.close();
        // Again is fine, and leaves no temporary files behind.
        QCOMPARE(item.registerItem(), QString());
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("brisvale-reminder.desktop")});
        QCOMPARE(item.unregisterItem(), QString());
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!item.isEnabled());
        // Removing what is not there is no failure.
        QCOMPARE(item.unregisterItem(), QString());
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << true;
        QTest::addRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\n") << false;
        // Spaces around the equals sign belong to neither key nor value, so this must read the
        // same as Hidden=true.
        QTest::addRow("hidden with spaces") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::addRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        // Only the [Desktop Entry] group decides. Here Hidden stands in the group of an action, so
        // the entry itself still counts as enabled.
        QTest::addRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n") << true;
        // The file exists and nothing in it says Hidden=true, which is enough to count as enabled.
        QTest::addRow("empty file") << QByteArray() << true;
    }

    void status()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        write(text);
        QCOMPARE(XdgAutostart(entryPath(), QStringLiteral("/usr/bin/x")).isEnabled(), enabled);
    }

    // An existing file is not proof that the item is on: registerItem has to overwrite an entry
    // switched off with Hidden=true, not leave it as it is.
    void registerReplacesAHiddenEntry()
    {
        write("[Desktop Entry]\nType=Application\nHidden=true\n");
        XdgAutostart item(entryPath(), QStringLiteral("/usr/bin/brisvale-reminder"));
        QVERIFY(!item.isEnabled());
        QCOMPARE(item.registerItem(), QString());
        QVERIFY(item.isEnabled());
    }

    void quotesAnExecutableWithSpaces()
    {
        XdgAutostart item(entryPath(), QStringLiteral("/home/a b/bin/$x\"y"));
        // Exec is escaped twice. Quoting puts a backslash before $ and ", then the rules for
        // string values double each backslash: $x becomes \$x and then \\$x in the file, and the
        // inner quote becomes \\". The space needs only the surrounding quotes.
        QVERIFY(item.entryText().contains(QStringLiteral("\nExec=\"/home/a b/bin/\\\\$x\\\\\"y\"\n")));
        // TryExec is a plain string: no quotes, only backslashes escaped.
        XdgAutostart slashed(entryPath(), QStringLiteral("/home/a\\b/$x\"y"));
        QVERIFY(slashed.entryText().contains(QStringLiteral("\nTryExec=/home/a\\\\b/$x\"y\n")));
    }

    void failuresAreReportedAndChangeNothing()
    {
        // The autostart folder's place is taken by a file: nothing can be written there.
        QFile blocker(m_dir.filePath(QStringLiteral("autostart")));
        // Opening for writing creates the empty file. This works because init has already removed
        // any folder of that name.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgAutostart item(entryPath(), QStringLiteral("/usr/bin/brisvale-reminder"));
        const QString failure = item.registerItem();
        QVERIFY(!failure.isEmpty());
        QVERIFY(failure.contains(m_dir.filePath(QStringLiteral("autostart"))));
        QVERIFY(!item.isEnabled());
        // The file in the way must survive the failed attempt: registerItem may not delete it to
        // make room.
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
        QVERIFY(blocker.remove());
    }

    // The failure reaches the panel's message in the interface language, not in English.
    void failuresAreToldInTheInterfaceLanguage()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        preferences.setUiLanguage(QStringLiteral("da"));
        const L10n l10n(preferences, {QStringLiteral("en-GB")}, QStringLiteral("en-GB"));
        // The item takes a pointer to l10n, which is declared earlier and so outlives it. The
        // preference for Danish has to win over the en-GB handed to L10n.
        XdgAutostart item(entryPath(), QStringLiteral("/usr/bin/brisvale-reminder"), &l10n);
        QCOMPARE(
            item.registerItem(),
            QStringLiteral("Kunne ikke oprette mappen %1.").arg(m_dir.filePath(QStringLiteral("autostart"))));
        QVERIFY(blocker.remove());
    }
};

QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "tst_xdgautostart.moc"
