// The real binary: it reads a stored list, expires what is due at its first tick, keeps one
// process per user, and saves on SIGTERM.
#include "storedentries.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestAppProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(m_home.filePath("config/brisvale-reminder")));
        QVERIFY(QFile::copy(BRISVALE_FIXTURES_DIR "/defaults-with-entries.plist", defaultsPath()));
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
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).toObject().value("id").toString(),
                 QStringLiteral("9B2E4C1A-7D3F-4E8A-B1C2-D3E4F5A6B7C8"));

        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(BRISVALE_APP_BINARY, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(app.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(storedEntries(defaultsPath()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAppProcess)
#include "tst_appprocess.moc"
