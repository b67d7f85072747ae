/*
 * Checks how the XDG environment variables, or their fallbacks under the home folder, become
 * folder paths. Before each run init() sets a known home and clears the variables, then a test
 * sets what it needs and compares the result. The table-driven test covers the homes, the runtime
 * folder and the list of data folders, and the last one checks that the application's own folders
 * are built on the homes.
 */
#include "xdgfolders.h"

#include <QTest>

// The base-directory rules: an unset, empty or relative variable is ignored, an absolute one used.
class TestXdgFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a variable set by one
    // row can't reach the next.
    void init()
    {
        qputenv("HOME", "/home/someone");
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR"})
            qunsetenv(variable);
    }

    void folders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value"); // null: unset
        QTest::addColumn<QString>("expected");
        // A null array stands for an unset variable and a non-null one of length zero for a
        // variable set to nothing. folders() tells them apart with isNull(), as isEmpty() would be
        // true for both.
        const QByteArray unset;
        const QByteArray empty("");
        const struct
        {
            const char* folder;
            const char* variable;
            const char* fallback;
        } homes[] = {{"config", "XDG_CONFIG_HOME", "/home/someone/.config"},
                     {"data", "XDG_DATA_HOME", "/home/someone/.local/share"},
                     {"state", "XDG_STATE_HOME", "/home/someone/.local/state"},
                     {"runtime", "XDG_RUNTIME_DIR", ""}};
        // Each entry yields four rows. Three of them expect the fallback, and only the absolute
        // path is taken as given. The runtime folder has no fallback path, so there the expected
        // result is empty.
        for (const auto& home : homes) {
            const QString fallback = QString::fromLatin1(home.fallback);
            QTest::addRow("%s unset", home.folder)
                << home.folder << QByteArray(home.variable) << unset << fallback;
            QTest::addRow("%s empty", home.folder)
                << home.folder << QByteArray(home.variable) << empty << fallback;
            QTest::addRow("%s relative", home.folder)
                << home.folder << QByteArray(home.variable) << QByteArray("relative/folder") << fallback;
            QTest::addRow("%s absolute", home.folder)
                << home.folder << QByteArray(home.variable) << QByteArray("/elsewhere") << "/elsewhere";
        }
        QTest::newRow("data dirs unset")
            << "dirs" << QByteArray("XDG_DATA_DIRS") << unset << "/usr/local/share:/usr/share";
        QTest::newRow("data dirs empty")
            << "dirs" << QByteArray("XDG_DATA_DIRS") << empty << "/usr/local/share:/usr/share";
        // The value splits at the colons into /opt/share, relative, an empty part and /usr/share.
        // The two that aren't absolute are dropped and the others keep their order.
        QTest::newRow("data dirs keep the absolute ones")
            << "dirs" << QByteArray("XDG_DATA_DIRS") << QByteArray("/opt/share:relative::/usr/share")
            << "/opt/share:/usr/share";
    }

    void folders()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        if (!value.isNull())
            qputenv(variable.constData(), value);
        // A name that matches none of the four falls through to the data folders, whose list is
        // joined with colons so that one text column can hold the expected result.
        const QString actual = folder == u"config"    ? XdgFolders::configHome()
                               : folder == u"data"    ? XdgFolders::dataHome()
                               : folder == u"state"   ? XdgFolders::stateHome()
                               : folder == u"runtime" ? XdgFolders::runtimeDir()
                                                      : XdgFolders::dataDirs().join(u':');
        QCOMPARE(actual, expected);
    }

    void appFoldersAreInsideTheHomes()
    {
        qputenv("XDG_CONFIG_HOME", "/c");
        // One variable is absolute, one relative and the state one unset, so the three results
        // below cover a used value and both ways to the fallback.
        qputenv("XDG_DATA_HOME", "relative");
        // The identifier is joined to the path at compile time, so the macro has to expand to a
        // string literal.
        QCOMPARE(XdgFolders::appConfigFolder(), QStringLiteral("/c/" BRISVALE_APP_ID));
        QCOMPARE(XdgFolders::appDataFolder(), QStringLiteral("/home/someone/.local/share/" BRISVALE_APP_ID));
        QCOMPARE(XdgFolders::appStateFolder(), QStringLiteral("/home/someone/.local/state/" BRISVALE_APP_ID));
    }
};

QTEST_GUILESS_MAIN(TestXdgFolders)
#include "tst_xdgfolders.moc"
