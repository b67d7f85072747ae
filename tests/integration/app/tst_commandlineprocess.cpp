// The command line of the real binary against a real running instance: what it prints, its exit
// status, and what the stored list holds afterwards.
#include "storedentries.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestCommandLineProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QProcessEnvironment environment(bool display = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (display)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        else
            env.remove("QT_QPA_PLATFORM");
        return env;
    }

    QString defaultsPath() const { return m_home.filePath("config/brisvale-reminder/defaults.plist"); }
    QString socketPath() const
    {
        return m_home.filePath(QStringLiteral("runtime/brisvale-reminder-%1.socket").arg(::getuid()));
    }

    Run run(const QStringList& arguments, bool display = true) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(display));
        process.start(BRISVALE_APP_BINARY, arguments);
        Run result;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // The running instance's process, from the pid its lock file holds.
    pid_t instancePid() const
    {
        QFile lock(m_home.filePath(QStringLiteral("runtime/brisvale-reminder-%1.lock").arg(::getuid())));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        const pid_t pid = lock.readLine().trimmed().toInt();
        return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
    }

    QByteArray rawExchange(const QByteArray& bytes) const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(5000))
            return "no connection";
        socket.write(bytes);
        socket.flush();
        QDeadlineTimer deadline(10000);
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
               !deadline.hasExpired())
            socket.waitForReadyRead(100);
        return socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
    }

    QStringList storedTitles() const
    {
        QStringList titles;
        for (const QJsonValue& entry : storedEntries(defaultsPath()))
            titles.append(entry.toObject().value("title").toString());
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanupTestCase()
    {
        if (const pid_t pid = instancePid()) {
            ::kill(pid, SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(instancePid() == 0, 20000);
        }
    }

    void withoutAnInstance_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says"); // in stdout for status 0, in stderr otherwise
        QTest::newRow("help, no display") << QStringList{"--help"} << false << 0 << "--start DURATION";
        QTest::newRow("version, no display")
            << QStringList{"--version"} << false << 0 << "Brisvale Reminder " BRISVALE_VERSION;
        QTest::newRow("list") << QStringList{"--list"} << true << 1 << "not running";
        QTest::newRow("list json") << QStringList{"--list", "--json"} << true << 1 << "not running";
        QTest::newRow("quit") << QStringList{"--quit"} << true << 1 << "not running";
        QTest::newRow("start, no display") << QStringList{"--start", "5m"} << false << 1 << "No display";
        QTest::newRow("panel, no display") << QStringList{"--panel"} << false << 1 << "No display";
        QTest::newRow("plain start, no display") << QStringList{} << false << 1 << "No display";
        QTest::newRow("bad input, no display") << QStringList{"--start", "0"} << false << 2 << "it is zero";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << true << 2 << "Unknown option";
    }
    void withoutAnInstance()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const Run result = run(arguments, display);
        QCOMPARE(result.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(result.out.contains(says), qPrintable(result.out));
            QCOMPARE(result.err, QString());
        } else {
            QVERIFY2(result.err.contains(says), qPrintable(result.err));
            QCOMPARE(result.err.count('\n'), 1); // one plain line, no abort from Qt
            QCOMPARE(result.out, QString());
        }
        QCOMPARE(instancePid(), 0);
        QVERIFY(!QFile::exists(defaultsPath()));
    }

    // The first command starts the app in the background and returns; the rest reach that one.
    void startsTheAppThenDrivesIt()
    {
        const QDateTime before = QDateTime::currentDateTime();
        Run result = run({"--start", "25m", "--title", "Tea"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY2(result.out.endsWith("\tTea\n"), qPrintable(result.out));
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), QStringList{"Tea"}, 10000);
        const QJsonObject tea = storedEntries(defaultsPath()).at(0).toObject();
        QCOMPARE(tea.value("duration").toDouble(), 1500.0);

        // A second plain start hands over to it and leaves.
        result = run({});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(instancePid(), pid);
    }

    void goodInputReachesTheRunningApp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("seconds"); // < 0: a time of day, checked apart
        QTest::newRow("seconds") << QStringList{"--start", "600s"} << "" << 600.0;
        QTest::newRow("hours and minutes")
            << QStringList{"--start", "1h30m", "--title", "Bread"} << "Bread" << 5400.0;
        QTest::newRow("bare minutes")
            << QStringList{"--start=25", "--title=Pasta al dente"} << "Pasta al dente" << 1500.0;
        QTest::newRow("title like an option")
            << QStringList{"--start", "2h", "--title", "-platform"} << "-platform" << 7200.0;
        QTest::newRow("a year") << QStringList{"--start", "8760h", "--title", "Anniversary"} << "Anniversary"
                                << 31536000.0;
        QTest::newRow("time of day") << QStringList{"--at", "HH:MM", "--title", "Call"} << "Call" << -1.0;
    }
    void goodInputReachesTheRunningApp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QFETCH(double, seconds);
        QVERIFY(instancePid() != 0);
        // Two minutes ahead, rounded down to the minute: today, or tomorrow just before midnight.
        const QDateTime at = QDateTime::currentDateTime().addSecs(120);
        const QDateTime expectedAt(at.date(), QTime(at.time().hour(), at.time().minute()));
        arguments.replaceInStrings("HH:MM", expectedAt.toString("HH:mm"));
        const qsizetype before = storedEntries(defaultsPath()).size();

        const QDateTime start = QDateTime::currentDateTimeUtc();
        const Run result = run(arguments);
        const QDateTime end = QDateTime::currentDateTimeUtc();
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.count('\n'), 1);

        QTRY_COMPARE_WITH_TIMEOUT(storedEntries(defaultsPath()).size(), before + 1, 10000);
        const QJsonObject made = storedEntries(defaultsPath()).last().toObject();
        QCOMPARE(made.value("title").toString(), title);
        const double due = made.value("due").toDouble() + 978307200.0; // reference date to Unix
        if (seconds > 0) {
            QCOMPARE(made.value("duration").toDouble(), seconds);
            QVERIFY(due >= start.toSecsSinceEpoch() + seconds - 1 &&
                    due <= end.toSecsSinceEpoch() + seconds + 1);
        } else {
            QCOMPARE(qint64(due), expectedAt.toSecsSinceEpoch());
            QVERIFY(std::abs(made.value("duration").toDouble() - (due - start.toSecsSinceEpoch())) < 5);
        }
    }

    void badInputMakesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown unit") << QStringList{"--start", "5w"} << "not one of h, m and s";
        QTest::newRow("zero") << QStringList{"--start", "0m"} << "it is zero";
        QTest::newRow("negative") << QStringList{"--start", "-10m"} << "negative";
        QTest::newRow("more than a year") << QStringList{"--start", "8761h"} << "longer than a year";
        QTest::newRow("malformed time") << QStringList{"--at", "25:00"} << "not a time of day";
        QTest::newRow("time with seconds") << QStringList{"--at", "07:30:15"} << "not a time of day";
        QTest::newRow("unknown option") << QStringList{"--start", "5m", "--loud"} << "Unknown option";
        QTest::newRow("two commands")
            << QStringList{"--start", "5m", "--at", "07:30"} << "cannot be combined";
        QTest::newRow("title alone") << QStringList{"--title", "Tea"} << "--title needs";
        QTest::newRow("missing value") << QStringList{"--at"} << "needs a value";
    }
    void badInputMakesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        QVERIFY(instancePid() != 0);
        const QJsonArray before = storedEntries(defaultsPath());
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith("brisvale-reminder: ") && result.err.contains(says),
                 qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(storedEntries(defaultsPath()), before);
    }

    // Whatever reaches the socket is checked there too; nothing malformed makes an entry.
    void theSocketRefusesMalformedRequests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("start 5m\n");
        QTest::newRow("unknown command") << QByteArray("{\"command\":\"format-disk\"}\n");
        QTest::newRow("zero seconds") << QByteArray("{\"command\":\"start\",\"seconds\":0}\n");
        QTest::newRow("fractional seconds") << QByteArray("{\"command\":\"start\",\"seconds\":1.5}\n");
        QTest::newRow("seconds as text") << QByteArray("{\"command\":\"start\",\"seconds\":\"60\"}\n");
        QTest::newRow("over a year") << QByteArray("{\"command\":\"start\",\"seconds\":31536001}\n");
        QTest::newRow("bad time") << QByteArray("{\"command\":\"at\",\"time\":\"24:00\"}\n");
        QTest::newRow("title not text") << QByteArray("{\"command\":\"start\",\"seconds\":60,\"title\":7}\n");
        QTest::newRow("control in title")
            << QByteArray("{\"command\":\"start\",\"seconds\":60,\"title\":\"a\\u0000b\"}\n");
        QTest::newRow("title too long")
            << "{\"command\":\"start\",\"seconds\":60,\"title\":\"" + QByteArray(1001, 'x') + "\"}\n";
        QTest::newRow("extra member") << QByteArray("{\"command\":\"list\",\"path\":\"/etc\"}\n");
    }
    void theSocketRefusesMalformedRequests()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(instancePid() != 0);
        const QJsonArray before = storedEntries(defaultsPath());
        const QJsonObject answer = QJsonDocument::fromJson(rawExchange(bytes)).object();
        QCOMPARE(answer.value("ok"), QJsonValue(false));
        QVERIFY(!answer.value("error").toString().isEmpty());
        QTest::qWait(100);
        QCOMPARE(storedEntries(defaultsPath()), before);
    }

    void anOversizedRequestIsCutOff()
    {
        QVERIFY(instancePid() != 0);
        QCOMPARE(rawExchange(QByteArray(200 * 1024, '{')), QByteArray());
        // The instance carries on.
        QCOMPARE(run({"--list"}).exitCode, 0);
    }

    void listsWhatIsActive()
    {
        QVERIFY(instancePid() != 0);
        const Run text = run({"--list"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), storedEntries(defaultsPath()).size());
        // Soonest first (the reminder a minute or two ahead); due moment, time left, title.
        const QStringList soonest = lines.first().split('\t');
        QCOMPARE(soonest.size(), 3);
        QVERIFY(QDateTime::fromString(soonest.at(0), Qt::ISODate).isValid());
        QVERIFY2(QRegularExpression("^[12]m [0-5][0-9]s$|^[0-5]?[0-9]s$").match(soonest.at(1)).hasMatch(),
                 qPrintable(soonest.at(1)));
        QCOMPARE(soonest.at(2), QStringLiteral("Call"));
        QVERIFY(lines.last().endsWith("\tAnniversary"));

        const Run json = run({"--list", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray listed = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(listed.size(), lines.size());
        QStringList storedIds;
        for (const QJsonValue& entry : storedEntries(defaultsPath()))
            storedIds.append(entry.toObject().value("id").toString());
        qint64 previous = -1;
        for (const QJsonValue& value : listed) {
            const QJsonObject entry = value.toObject();
            QCOMPARE(entry.keys(), (QStringList{"due", "id", "remaining_seconds", "title"}));
            QVERIFY(storedIds.contains(entry.value("id").toString()));
            // Local time (the tests run in Copenhagen) with its offset.
            const QString dueText = entry.value("due").toString();
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+0[12]:00$")
                         .match(dueText)
                         .hasMatch(),
                     qPrintable(dueText));
            const QDateTime due = QDateTime::fromString(dueText, Qt::ISODate);
            QVERIFY(due.isValid());
            const qint64 remaining = entry.value("remaining_seconds").toInteger();
            QVERIFY(remaining >= previous);
            QVERIFY(std::abs(QDateTime::currentDateTime().secsTo(due) - remaining) <= 2);
            previous = remaining;
        }
    }

    void panelAndQuit()
    {
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        QCOMPARE(run({"--panel"}).exitCode, 0);
        QCOMPARE(run({"--panel"}).exitCode, 0);
        const QJsonArray before = storedEntries(defaultsPath());
        const Run quit = run({"--quit"});
        QCOMPARE(quit.exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(::kill(pid, 0), -1, 20000);
        QCOMPARE(storedEntries(defaultsPath()), before);
        QCOMPARE(run({"--list"}).exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestCommandLineProcess)
#include "tst_commandlineprocess.moc"
