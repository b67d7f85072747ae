// The real binary: it reads a stored list, expires what is due at its first tick, keeps one
// process per user, and saves on SIGTERM.
#include "plistdefaults.h"
#include "storedentries.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Runs the built program as a child process in a temporary home and judges it by its exit status,
// its output and the list it leaves on disk. The first test uses m_home, where initTestCase must
// already have put the runtime folder and the fixture list. The second takes environment() and
// points its folders at a home of its own, so neither test sees the other's list or instance. Both
// end the app with SIGTERM and read the stored list once more.
class TestAppProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME alone would not be enough: an XDG variable inherited from the desktop takes
        // precedence over it and would lead the app to the user's own files.
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // No desktop session: no bus, no tray. The app must still run and keep the list.
        env.remove("DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    QString defaultsPath() const { return m_home.filePath("config/brisvale-reminder/defaults.plist"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        // The XDG rules ask for a runtime folder only its owner can enter; mkpath leaves the mode
        // to the umask.
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(m_home.filePath("config/brisvale-reminder")));
        QVERIFY(QFile::copy(BRISVALE_FIXTURES_DIR "/defaults-with-entries.plist", defaultsPath()));
        // QFile::copy carries the fixture's permissions over, so a read-only source tree would
        // give a list the app cannot rewrite.
        QFile::setPermissions(defaultsPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void expiresSavesAndStaysSingle()
    {
        QProcess app;
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(BRISVALE_APP_BINARY, {});
        QVERIFY(app.waitForStarted());

        // The first tick completes the long-expired entry and rewrites the list.
        QTRY_VERIFY_WITH_TIMEOUT(storedEntries(defaultsPath()).at(0).toObject().value("completed").toBool(),
                                 20000);
        const QJsonArray entries = storedEntries(defaultsPath());
        // Completing an entry does not remove it: both are still stored.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).toObject().value("id").toString(),
                 QStringLiteral("9B2E4C1A-7D3F-4E8A-B1C2-D3E4F5A6B7C8"));

        // The same environment means the same runtime folder, which is where the second process
        // can find out about the first.
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(BRISVALE_APP_BINARY, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(app.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        // A process that SIGTERM simply killed would report CrashExit; a normal exit with 0 shows
        // that the signal was handled.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(storedEntries(defaultsPath()).size(), 2);
    }

    // A title the parser refuses costs only its own entry; the list as it was is kept aside.
    void anUnreadableEntryCostsOnlyItself()
    {
        QTemporaryDir home;
        QProcessEnvironment env = environment();
        // Only the leading path changes: "config" under m_home becomes "config" under this test's
        // home.
        for (const char* folder :
             {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            env.insert(folder, env.value(folder).replace(m_home.path(), home.path()));
        QVERIFY(QDir().mkpath(home.filePath("runtime")));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = home.filePath("config/brisvale-reminder/defaults.plist");
        // Due times count from 2001-01-01, which is 978307200 in Unix time. At Unix time
        // 1700000000 this gives 721692800 + 86400 = 721779200.
        const QByteArray due =
            QByteArray::number(QDateTime::currentSecsSinceEpoch() - qint64(978307200) + 86400); // a day ahead
        // The title goes in as raw JSON, quotes included, so that a case can hold a broken string
        // or no string at all. The digit gives each entry its own id.
        const auto entry = [&due](char digit, const QByteArray& title) {
            return "{\"id\":\"00000000-0000-4000-8000-00000000000" + QByteArray(1, digit) +
                   "\",\"title\":" + title + ",\"duration\":86400,\"due\":" + due + ",\"completed\":false}";
        };
        // B has half a surrogate pair, C a byte that never occurs in UTF-8, and D a number beyond
        // the range of a double. Good entries stand on both sides, so stopping at the first bad
        // one would lose Bread.
        const QByteArray list = "[" + entry('A', "\"Tea\"") + "," + entry('B', "\"x\\ud800\"") + "," +
                                entry('C', "\"bad \xff\"") + "," + entry('D', "1e400") + "," +
                                entry('E', "\"Bread\"") + "]";
        PlistDefaults(path).setObject("entries", list);

        // Its error output is not forwarded here, because the test reads it at the end.
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(BRISVALE_APP_BINARY, {});
        QVERIFY(app.waitForStarted());
        QProcess lister;
        lister.setProcessEnvironment(env);
        QDeadlineTimer deadline(20000);
        QStringList titles;
        // A started process need not be answering yet, so --list is repeated until it exits with 0
        // or 20 seconds are over.
        while (!deadline.hasExpired()) {
            lister.start(BRISVALE_APP_BINARY, {"--list"});
            QVERIFY(lister.waitForFinished(20000));
            if (lister.exitCode() == 0)
                break;
            QTest::qWait(100);
        }
        QCOMPARE(lister.exitCode(), 0);
        // The title is the last of the tab-separated fields.
        for (const QByteArray& line : lister.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                titles.append(QString::fromUtf8(line.split('\t').last()));
        QCOMPARE(titles, (QStringList{"Tea", "Bread"}));

        const QStringList aside = QDir(home.filePath("config/brisvale-reminder"))
                                      .entryList({"entries.unreadable-*.json"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(home.filePath("config/brisvale-reminder/" + aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte, so the copy must hold the invalid 0xff too, not a repaired text.
        QCOMPARE(kept.readAll(), list);

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(app.readAllStandardError().contains("could not be read in full"));
        // The saved list now holds just the two readable entries, with Bread moved up to index 1.
        const QJsonArray stored = storedEntries(path);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).toObject().value("title").toString(), QStringLiteral("Bread"));
    }
};

QTEST_GUILESS_MAIN(TestAppProcess)
#include "tst_appprocess.moc"
