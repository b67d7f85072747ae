// The command line of the real binary against a real running instance: what it prints, its exit
// status, and what the stored list holds afterwards.
#include "plistdefaults.h"
#include "storedentries.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the application's binary as a child process and compares its exit status and both output
// streams with what the stored list then holds, and in places writes to the instance's local
// socket directly. Test slots run in the order they are declared, and those sharing one home
// folder depend on it: the first needs no instance, the second starts one, the following ones add
// entries or prove that none was added, and panelAndQuit ends it. Slots after that build a
// temporary home and an instance of their own. An entry may reach the file after its command has
// returned, so the checks for new entries mostly poll.
struct Run
{
    // Stays -1 when the process timed out or crashed, so such a run cannot pass for one of the
    // statuses 0, 1 and 2 that the tests compare with.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Slots hand no process handle to each other: the shared instance is found again through its lock
// file and its entries through the defaults file, both below m_home.
class TestCommandLineProcess : public QObject
{
    Q_OBJECT
private:
    // Removed with the test object, after cleanupTestCase has waited for the shared instance to
    // end, so nothing still writes into it then.
    QTemporaryDir m_home;

    QProcessEnvironment environment(bool display = true) const
    {
        return environmentIn(m_home.path(), display);
    }

    // For an instance of its own, apart from the one the tests share.
    static QProcessEnvironment environmentIn(const QString& home, bool display = true)
    {
        // Starting from the inherited environment keeps such things as PATH and TZ; the variables
        // that lead to the user's own folders are then replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_STATE_HOME", home + "/state");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        // Without these three the child cannot reach the desktop or session bus of whoever runs
        // the tests. With display set, Qt's offscreen platform takes their place; without it,
        // nothing is left to open a window on, which the "No display" rows need.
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
    // The name holds the user id and lies in the folder given as XDG_RUNTIME_DIR, so it has to
    // stay in step with environmentIn and with the name the app chooses.
    QString socketPath() const
    {
        return m_home.filePath(QStringLiteral("runtime/brisvale-reminder-%1.socket").arg(::getuid()));
    }

    Run run(const QStringList& arguments, bool display = true) const
    {
        return runWith(environment(display), arguments);
    }

    // Blocks until the process has ended, so a command that starts the app in the background must
    // return by itself while the instance lives on.
    static Run runWith(const QProcessEnvironment& env, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(BRISVALE_APP_BINARY, arguments);
        Run result;
        // Killed and then waited for, since a QProcess must not be destroyed while its process
        // runs. The default Run goes back, with -1 and no output.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // After a crash the exit code means nothing, so only a normal exit passes it on.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // The running instance's process, from the pid its lock file holds.
    pid_t instancePid() const { return lockHolder(m_home.filePath("runtime")); }

    // Gives 0 when the file cannot be opened, its first line is no number, or the process it names
    // is gone, so a lock file left behind does not count as a running instance.
    static pid_t lockHolder(const QString& folder)
    {
        QFile lock(folder + QStringLiteral("/brisvale-reminder-%1.lock").arg(::getuid()));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        const pid_t pid = lock.readLine().trimmed().toInt();
        // Signal 0 delivers nothing and only tells whether the process can be signalled. The test
        // for a positive pid has to come first: kill takes 0 for the caller's own process group
        // and would succeed.
        return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
    }

    // Ends the instance of a home of its own.
    static void quitIn(const QProcessEnvironment& env, const QString& folder)
    {
        // Read before the quit, while the lock file still names the process; afterwards there may
        // be nothing left to find it by.
        const pid_t pid = lockHolder(folder);
        // A failed check here returns from this helper only. The test is marked as failed, but its
        // caller carries on.
        QVERIFY(pid != 0);
        QCOMPARE(runWith(env, {"--quit"}).exitCode, 0);
        // The command's return does not prove that the process is gone. Waiting until kill fails
        // lets the caller delete the home without the instance still using it.
        QTRY_COMPARE_WITH_TIMEOUT(::kill(pid, 0), -1, 20000);
    }

    // Prepares the folders and variables but starts nothing. The test that starts an instance with
    // them has to end it before home goes out of scope.
    static QProcessEnvironment ownInstanceEnvironment(const QTemporaryDir& home)
    {
        QDir().mkpath(home.filePath("runtime"));
        // mkpath leaves the mode to the umask, so the owner-only access a runtime folder must have
        // is set explicitly.
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return environmentIn(home.path());
    }

    // Goes past the client, whose own checks would stop malformed input before it got to the
    // socket. The result is the trimmed answer line, "no connection" when connecting failed, or
    // empty when no whole line came.
    QByteArray rawExchange(const QByteArray& bytes) const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(5000))
            return "no connection";
        socket.write(bytes);
        socket.flush();
        QDeadlineTimer deadline(10000);
        // One read may bring only part of a line, so it loops until a line is whole. Waiting in
        // slices of 100 ms lets it notice a closed connection or the ten-second deadline in
        // between.
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
               !deadline.hasExpired())
            socket.waitForReadyRead(100);
        return socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
    }

    // Keeps the order of the file, which is the order the entries were made in for the tests that
    // compare positions.
    QStringList storedTitles() const
    {
        QStringList titles;
        for (const QJsonValue& entry : storedEntries(defaultsPath()))
            titles.append(entry.toObject().value("title").toString());
        return titles;
    }

private Q_SLOTS:
    // Only the runtime folder is made here. The config folder is not, because withoutAnInstance
    // checks that refused commands leave no defaults file.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Has nothing to do after a full run, since panelAndQuit ended the instance. It matters when
    // an earlier slot failed or only some were run, as the instance would otherwise outlive its
    // home folder.
    void cleanupTestCase()
    {
        if (const pid_t pid = instancePid()) {
            ::kill(pid, SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(instancePid() == 0, 20000);
        }
    }

    // Status 0 means done, 1 that no instance or no display could be had, and 2 that the arguments
    // are wrong.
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
        // Expecting 2 instead of 1 proves the order of the checks: the arguments are judged before
        // a display is looked for.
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
        // A command that fails, or only prints, must not leave an instance or a defaults file
        // behind. The next slot relies on being the one that starts the app.
        QCOMPARE(instancePid(), 0);
        QVERIFY(!QFile::exists(defaultsPath()));
    }

    // The first command starts the app in the background and returns; the rest reach that one.
    void startsTheAppThenDrivesIt()
    {
        const QDateTime before = QDateTime::currentDateTime();
        Run result = run({"--start", "25m", "--title", "Tea"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // Only the end of the line is compared, because what stands before the title depends on
        // the current time.
        QVERIFY2(result.out.endsWith("\tTea\n"), qPrintable(result.out));
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        // top, pgrep and killall know it by the program's name, not by "exe".
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        // Linux keeps 15 characters of a process name here, so the 17 of "brisvale-reminder" are
        // cut to "brisvale-remind".
        QCOMPARE(comm.readAll().trimmed(), QByteArray("brisvale-remind"));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), QStringList{"Tea"}, 10000);
        const QJsonObject tea = storedEntries(defaultsPath()).at(0).toObject();
        // 25 minutes are 25 * 60 = 1500 seconds, the unit durations are stored in.
        QCOMPARE(tea.value("duration").toDouble(), 1500.0);

        // A second plain start hands over to it and leaves.
        result = run({});
        QCOMPARE(result.exitCode, 0);
        // The same pid shows that the first instance kept the lock and no other took its place.
        QCOMPARE(instancePid(), pid);
    }

    // Rows with HH:MM are filled in when they run, since the time has to lie just ahead of the
    // clock. listsWhatIsActive later looks for the titles "Call" and "Anniversary", so those two
    // rows must stay the soonest and the latest.
    void goodInputReachesTheRunningApp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("seconds"); // < 0: a time of day, checked apart
        QTest::newRow("seconds") << QStringList{"--start", "600s"} << "" << 600.0;
        QTest::newRow("hours and minutes")
            << QStringList{"--start", "1h30m", "--title", "Bread"} << "Bread" << 5400.0;
        // A number without a unit counts as minutes: 25 gives 1500 seconds. The row also covers
        // values joined to their option by "=".
        QTest::newRow("bare minutes")
            << QStringList{"--start=25", "--title=Pasta al dente"} << "Pasta al dente" << 1500.0;
        // Qt's own GUI startup takes -platform as an option, so this title has to be kept as the
        // value of --title and not acted upon.
        QTest::newRow("title like an option")
            << QStringList{"--start", "2h", "--title", "-platform"} << "-platform" << 7200.0;
        // The longest duration taken: 8760 * 3600 = 31536000 seconds. One hour more is refused in
        // badInputMakesNothing, one second more at the socket.
        QTest::newRow("a year") << QStringList{"--start", "8760h", "--title", "Anniversary"} << "Anniversary"
                                << 31536000.0;
        QTest::newRow("time of day") << QStringList{"--at", "HH:MM", "--title", "Call"} << "Call" << -1.0;
        QTest::newRow("words: a timer") << QStringList{"--new", "tea 4m"} << "tea" << 240.0;
        QTest::newRow("words: in, first") << QStringList{"--new=in 2 hours pay rent"} << "pay rent" << 7200.0;
        QTest::newRow("words: at") << QStringList{"--new", "call mom at HH:MM"} << "call mom" << -1.0;
    }
    void goodInputReachesTheRunningApp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QFETCH(double, seconds);
        QVERIFY(instancePid() != 0);
        // Two minutes ahead, rounded down to the minute: today, or tomorrow just before midnight.
        const QDateTime at = QDateTime::currentDateTime().addSecs(120);
        // Dropping the seconds still leaves more than a minute: at 10:00:45 the sum is 10:02:45,
        // cut to 10:02:00, which is 75 seconds ahead. With only one minute added, the result could
        // lie a moment ahead and pass before the command is read.
        const QDateTime expectedAt(at.date(), QTime(at.time().hour(), at.time().minute()));
        arguments.replaceInStrings("HH:MM", expectedAt.toString("HH:mm"));
        // Counted before the command, because earlier rows have left their entries in the shared
        // list.
        const qsizetype before = storedEntries(defaultsPath()).size();

        const QDateTime start = QDateTime::currentDateTimeUtc();
        const Run result = run(arguments);
        const QDateTime end = QDateTime::currentDateTimeUtc();
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.count('\n'), 1);

        QTRY_COMPARE_WITH_TIMEOUT(storedEntries(defaultsPath()).size(), before + 1, 10000);
        // New entries are appended, so once the count has grown by one the last entry is the one
        // this row made.
        const QJsonObject made = storedEntries(defaultsPath()).last().toObject();
        QCOMPARE(made.value("title").toString(), title);
        const double due = made.value("due").toDouble() + 978307200.0; // reference date to Unix
        if (seconds > 0) {
            QCOMPARE(made.value("duration").toDouble(), seconds);
            // The app reads its clock somewhere between start and end, so the due moment must lie
            // between those two plus the duration. The extra second on each side absorbs the
            // fractions that whole seconds cut off.
            QVERIFY(due >= start.toSecsSinceEpoch() + seconds - 1 &&
                    due <= end.toSecsSinceEpoch() + seconds + 1);
        } else {
            QCOMPARE(qint64(due), expectedAt.toSecsSinceEpoch());
            // For a time of day the duration is what was left when the command was carried out. It
            // is compared with the time left at start, allowing five seconds for the process to
            // launch and be answered.
            QVERIFY(std::abs(made.value("duration").toDouble() - (due - start.toSecsSinceEpoch())) < 5);
        }
    }

    // Most rows fail on their arguments alone; those with words to read get their refusal from the
    // instance, and both ways must end with status 2.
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
        // Read by the running app, which refuses them as given.
        QTest::newRow("words without a time")
            << QStringList{"--new", "tea"} << "No time was found in \"tea\"";
        QTest::newRow("a number is no time") << QStringList{"--new", "buy 2 apples"} << "No time was found";
        QTest::newRow("no words") << QStringList{"--new", ""} << "--new needs words";
    }
    void badInputMakesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        QVERIFY(instancePid() != 0);
        // Comparing whole arrays and not just their sizes also catches an entry that was altered
        // or replaced.
        const QJsonArray before = storedEntries(defaultsPath());
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        // The fixed prefix shows that the message is the app's own and not a warning printed by
        // Qt.
        QVERIFY2(result.err.startsWith("brisvale-reminder: ") && result.err.contains(says),
                 qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(storedEntries(defaultsPath()), before);
    }

    // Whatever reaches the socket is checked there too; nothing malformed makes an entry.
    void theSocketRefusesMalformedRequests_data()
    {
        // Each request ends in a newline, because the instance reads one line as one request.
        // Without it a row would test an unfinished line instead of its content.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("start 5m\n");
        QTest::newRow("unknown command") << QByteArray("{\"command\":\"format-disk\"}\n");
        QTest::newRow("zero seconds") << QByteArray("{\"command\":\"start\",\"seconds\":0}\n");
        QTest::newRow("fractional seconds") << QByteArray("{\"command\":\"start\",\"seconds\":1.5}\n");
        QTest::newRow("seconds as text") << QByteArray("{\"command\":\"start\",\"seconds\":\"60\"}\n");
        // One second more than the 31536000 that "a year" makes in goodInputReachesTheRunningApp.
        QTest::newRow("over a year") << QByteArray("{\"command\":\"start\",\"seconds\":31536001}\n");
        QTest::newRow("bad time") << QByteArray("{\"command\":\"at\",\"time\":\"24:00\"}\n");
        QTest::newRow("title not text") << QByteArray("{\"command\":\"start\",\"seconds\":60,\"title\":7}\n");
        QTest::newRow("control in title")
            << QByteArray("{\"command\":\"start\",\"seconds\":60,\"title\":\"a\\u0000b\"}\n");
        QTest::newRow("title too long")
            << "{\"command\":\"start\",\"seconds\":60,\"title\":\"" + QByteArray(1001, 'x') + "\"}\n";
        // The command itself is valid; an unknown member is enough to have the whole request
        // refused, and it is not skipped silently.
        QTest::newRow("extra member") << QByteArray("{\"command\":\"list\",\"path\":\"/etc\"}\n");
        QTest::newRow("id not text") << QByteArray("{\"command\":\"start\",\"seconds\":60,\"id\":7}\n");
        QTest::newRow("id with a space")
            << QByteArray("{\"command\":\"start\",\"seconds\":60,\"id\":\"a b\"}\n");
        QTest::newRow("id too long") << "{\"command\":\"start\",\"seconds\":60,\"id\":\"" +
                                            QByteArray(65, 'a') + "\"}\n";
    }
    void theSocketRefusesMalformedRequests()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(instancePid() != 0);
        const QJsonArray before = storedEntries(defaultsPath());
        const QJsonObject answer = QJsonDocument::fromJson(rawExchange(bytes)).object();
        QCOMPARE(answer.value("ok"), QJsonValue(false));
        // A refusal has to carry its reason, since that is what a client can show.
        QVERIFY(!answer.value("error").toString().isEmpty());
        QTest::qWait(100);
        // Compared after a short wait, because an entry made by mistake could reach the file later
        // than the answer reaches the client.
        QCOMPARE(storedEntries(defaultsPath()), before);
    }

    void anOversizedRequestIsCutOff()
    {
        QVERIFY(instancePid() != 0);
        // 200 KiB without a newline never become a request. No answer line is expected, so the
        // exchange gives an empty result, and the --list that follows shows the instance still
        // serving.
        QCOMPARE(rawExchange(QByteArray(200 * 1024, '{')), QByteArray());
        // The instance carries on.
        QCOMPARE(run({"--list"}).exitCode, 0);
    }

    // Relies on the entries goodInputReachesTheRunningApp made. Its "Call" is due at most two
    // minutes after it was made, so no slow slot should be put between the two.
    void listsWhatIsActive()
    {
        QVERIFY(instancePid() != 0);
        const Run text = run({"--list"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
        // One line for each stored entry, which also holds only while nothing in the list has been
        // completed.
        QCOMPARE(lines.size(), storedEntries(defaultsPath()).size());
        // Soonest first (the reminder a minute or two ahead); due moment, time left, title.
        const QStringList soonest = lines.first().split('\t');
        QCOMPARE(soonest.size(), 3);
        QVERIFY(QDateTime::fromString(soonest.at(0), Qt::ISODate).isValid());
        // Takes minutes with two-digit seconds, or seconds alone: "1m 05s", "2m 00s" and "45s"
        // match, while "3m 10s" would mean that a wrong entry came first.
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
        // Starts below zero so that a first entry with 0 seconds left still passes. From then on
        // each value must be at least the one before, which is the soonest-first order.
        qint64 previous = -1;
        for (const QJsonValue& value : listed) {
            const QJsonObject entry = value.toObject();
            // QJsonObject gives its keys sorted, hence the alphabetical list. The exact match also
            // shows that an entry without a rule has no "repeat" member.
            QCOMPARE(entry.keys(), (QStringList{"due", "id", "remaining_seconds", "title"}));
            QVERIFY(storedIds.contains(entry.value("id").toString()));
            // Local time (the tests run in Copenhagen) with its offset.
            const QString dueText = entry.value("due").toString();
            // The offset is +01:00 in winter and +02:00 in summer, so the test passes all year
            // round.
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+0[12]:00$")
                         .match(dueText)
                         .hasMatch(),
                     qPrintable(dueText));
            const QDateTime due = QDateTime::fromString(dueText, Qt::ISODate);
            QVERIFY(due.isValid());
            const qint64 remaining = entry.value("remaining_seconds").toInteger();
            QVERIFY(remaining >= previous);
            // The clock moves on between the listing and this check, hence the two seconds of
            // tolerance.
            QVERIFY(std::abs(QDateTime::currentDateTime().secsTo(due) - remaining) <= 2);
            previous = remaining;
        }
    }

    // todoman as a second client on the reminders folder: its to-do with a due time is listed.
    void aToDoMadeInTodomanIsListed()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = ownInstanceEnvironment(home);
        const QString lists = home.filePath("data/brisvale-reminder/reminders");
        QVERIFY(QDir().mkpath(lists + "/reminders"));
        // This file gives the folder the name that default_list refers to in the configuration
        // written below.
        QFile displayName(lists + "/reminders/displayname");
        QVERIFY(displayName.open(QIODevice::WriteOnly));
        displayName.write("Reminders");
        displayName.close();
        // Written before the instance is started, so that it finds the setting at its first read
        // of the file.
        PlistDefaults(home.filePath("config/brisvale-reminder/defaults.plist")).setObject("sync", true);
        QVERIFY(QDir().mkpath(home.filePath("config/todoman")));
        QFile config(home.filePath("config/todoman/config.py"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The pattern at the end of the path makes each folder below it a list. The date and time
        // formats have to match the text passed to --due further down.
        config.write("path = \"" + lists.toUtf8() +
                     "/*\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                     "default_list = \"Reminders\"\ndefault_due = 0\n");
        config.close();
        const QDateTime due = QDateTime::currentDateTime().addSecs(7200);
        QProcess todoman;
        QProcessEnvironment todomanEnv = env;
        todomanEnv.insert("LANG", "C.UTF-8");
        todomanEnv.insert("LC_ALL", "C.UTF-8");
        todoman.setProcessEnvironment(todomanEnv);
        todoman.start("todoman", {"new", "--due", due.toString("yyyy-MM-dd HH:mm"), "Call the vet"});
        QVERIFY(todoman.waitForFinished(60000));
        QCOMPARE(todoman.exitCode(), 0);

        const Run started = runWith(env, {"--start", "5m", "--title", "Own"});
        QVERIFY2(started.exitCode == 0, qPrintable(started.err));
        // Declared after home, so it runs first when the test returns, also after a failed check:
        // the instance is gone before its folder is deleted.
        const auto quit = qScopeGuard([&] { quitIn(env, home.filePath("runtime")); });
        QStringList titles;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Each attempt starts from an empty list, or titles from earlier attempts would
                // pile up and spoil the exact comparison after the wait.
                titles.clear();
                const QStringList lines = runWith(env, {"--list"}).out.split('\n', Qt::SkipEmptyParts);
                for (const QString& line : lines)
                    titles.append(line.section('\t', 2));
                return titles.contains("Call the vet");
            }(),
            20000);
        // Soonest first: five minutes ahead comes before two hours ahead, although the other to-do
        // was made earlier.
        QCOMPARE(titles, (QStringList{"Own", "Call the vet"}));
    }

    // Out of descriptors, the instance stops taking connections for a while instead of closing
    // its socket for good, and makes room by dropping the clients that send nothing.
    void idleClientsCannotCloseTheSocket()
    {
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        // Room for a few descriptors more than the instance has open now.
        const qsizetype open = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                   .size();
        QVERIFY(open > 0);
        rlimit original = {};
        // prlimit reads and sets the limits of another process, where setrlimit reaches only the
        // caller's own.
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, nullptr, &original), 0);
        rlimit lowered = original;
        // Only the soft limit is lowered. The hard one stays, so raising it back needs no
        // privilege. With 40 descriptors open the limit becomes 56, far below the 200 connections
        // that follow.
        lowered.rlim_cur = rlim_t(open + 16);
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &lowered, nullptr), 0);
        // Keeps a failed check from leaving the shared instance short of descriptors for the slots
        // after this one.
        auto restore = qScopeGuard([pid, original] { ::prlimit(pid, RLIMIT_NOFILE, &original, nullptr); });

        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 200; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(socketPath());
            // The kernel can complete a connection that the instance has not accepted yet, so this
            // may succeed even while the instance has no descriptor to spare.
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        // Asked while all 200 idle clients are still connected, so an answer proves that room was
        // made for a client that does send something.
        const Run listed = run({"--list"});
        QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
        QVERIFY(QFile::exists(socketPath()));
        QCOMPARE(instancePid(), pid);

        idle.clear();
        // The next line restores the limit itself, so that its result can be checked, which the
        // guard does not do.
        restore.dismiss();
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &original, nullptr), 0);
        const Run started = run({"--start", "3h", "--title", "After the flood"});
        QVERIFY2(started.exitCode == 0, qPrintable(started.err));
        QTRY_VERIFY_WITH_TIMEOUT(storedTitles().contains("After the flood"), 10000);
    }

    // A request that timed out while the instance was stopped is carried out once it runs again;
    // the client's retry, with the same id, gets that answer instead of making a second timer.
    void aStoppedInstanceActsOnceOnARetriedCommand()
    {
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        // A stopped process keeps its lock and its socket, so to the client the instance looks
        // alive but never answers.
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        // A process left stopped would act on neither --quit nor SIGTERM, so it has to be resumed
        // even when a check fails.
        auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        // Started directly, because run would block until the client ends, and the instance must
        // be resumed while it is still waiting.
        QProcess client;
        client.setProcessEnvironment(environment());
        client.start(BRISVALE_APP_BINARY, {"--start", "9m", "--title", "Stopped"});
        QVERIFY(client.waitForStarted());
        // Past the first attempt's wait for an answer.
        QTest::qWait(6500);
        // Still running after its first wait, the client has not given up and goes on trying.
        QCOMPARE(client.state(), QProcess::Running);
        resume.dismiss();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(client.waitForFinished(20000));
        QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
        QVERIFY(client.readAllStandardOutput().endsWith("\tStopped\n"));
        QTest::qWait(500);
        // Counted half a second after the client has ended, which gives a second timer made by the
        // retry the time to reach the file.
        QCOMPARE(storedTitles().count("Stopped"), 1);
    }

    void aRepeatedRequestIdIsAnsweredNotCarriedOutAgain()
    {
        QVERIFY(instancePid() != 0);
        const qsizetype before = storedEntries(defaultsPath()).size();
        // The fixed id is what ties the repeats together. The bytes sent twice are identical, and
        // the third request differs only in its content.
        const QByteArray request =
            "{\"command\":\"start\",\"seconds\":420,\"title\":\"Once\",\"id\":\"3f0c-once\"}\n";
        const QByteArray first = rawExchange(request);
        QCOMPARE(QJsonDocument::fromJson(first).object().value("ok"), QJsonValue(true));
        // The answer has to be the same text as before. A timer made anew would be due later.
        QCOMPARE(rawExchange(request), first);
        // The same id for another request is refused.
        const QJsonObject other =
            QJsonDocument::fromJson(
                rawExchange("{\"command\":\"start\",\"seconds\":60,\"id\":\"3f0c-once\"}\n"))
                .object();
        QCOMPARE(other.value("ok"), QJsonValue(false));
        QTest::qWait(200);
        // One entry more for three requests: the first made it, the repeat was only answered, and
        // the third was refused.
        QCOMPARE(storedEntries(defaultsPath()).size(), before + 1);
        QCOMPARE(storedTitles().count("Once"), 1);
    }

    // Ends the shared instance, so a slot that needs it has to be declared above this one.
    void panelAndQuit()
    {
        const pid_t pid = instancePid();
        QVERIFY(pid != 0);
        QCOMPARE(run({"--panel"}).exitCode, 0);
        // The second request meets the panel as the first one left it and has to succeed as well.
        QCOMPARE(run({"--panel"}).exitCode, 0);
        const QJsonArray before = storedEntries(defaultsPath());
        const Run quit = run({"--quit"});
        QCOMPARE(quit.exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(::kill(pid, 0), -1, 20000);
        // Quitting must leave the stored entries exactly as they were, for the next start to find.
        QCOMPARE(storedEntries(defaultsPath()), before);
        // Status 1 also shows that --list does not start an instance when there is none.
        QCOMPARE(run({"--list"}).exitCode, 1);
    }

    // Without a runtime folder, the lock and the socket go to a folder of this user's alone in the
    // shared temporary folder; one someone else put there first is refused.
    void withoutARuntimeFolderAPrivateOneIsUsed()
    {
        QTemporaryDir home;
        QProcessEnvironment env = environmentIn(home.path());
        // With this variable gone the app has to fall back to the temporary folder, and TMPDIR
        // below moves that into this test's home, away from the system's own.
        env.remove("XDG_RUNTIME_DIR");
        const QString shared = home.filePath("tmp");
        QVERIFY(QDir().mkpath(shared));
        // Writable by everyone with the sticky bit set, as a system's shared temporary folder is.
        // It is set by chmod because the umask would have taken bits away at creation.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        env.insert("TMPDIR", shared);
        const QString folder = shared + QStringLiteral("/brisvale-reminder-%1").arg(::getuid());
        const QByteArray folderName = QFile::encodeName(folder);

        QVERIFY(QDir().mkpath(home.filePath("elsewhere")));
        // Puts a link under the very name the app is going to use. Following it would place the
        // lock and the socket in a folder somebody else picked.
        QCOMPARE(::symlink(QFile::encodeName(home.filePath("elsewhere")).constData(), folderName.constData()),
                 0);
        // Asking an instance, starting one with a command and starting it plainly must each refuse
        // the folder.
        for (const QStringList& arguments :
             {QStringList{"--list"}, QStringList{"--start", "5m"}, QStringList{}}) {
            const Run refused = runWith(env, arguments);
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains(folder + " is a symbolic link") &&
                         refused.err.contains("XDG_RUNTIME_DIR"),
                     qPrintable(refused.err));
        }
        // Empty after three attempts, so nothing was written through the link before it was
        // refused.
        QVERIFY(QDir(home.filePath("elsewhere")).isEmpty());
        QCOMPARE(::unlink(folderName.constData()), 0);

        QCOMPARE(::mkdir(folderName.constData(), 0700), 0);
        // The folder is opened up in a second step, because mkdir applies the umask: with 022, a
        // mode of 0777 would end up as 0755 and not be writable by others.
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
        const Run refused = runWith(env, {"--start", "5m"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(folder + " can be written by other users"), qPrintable(refused.err));
        QCOMPARE(::rmdir(folderName.constData()), 0);

        const Run started = runWith(env, {"--start", "5m", "--title", "Private"});
        QVERIFY2(started.exitCode == 0, qPrintable(started.err));
        struct stat status = {};
        // lstat does not follow links, so a link in the folder's place would be seen as one and
        // fail the check below.
        QCOMPARE(::lstat(folderName.constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 0777, 0700u);
        QCOMPARE(status.st_uid, ::getuid());
        QVERIFY(QFile::exists(folder + QStringLiteral("/brisvale-reminder-%1.socket").arg(::getuid())));
        QCOMPARE(runWith(env, {"--list"}).exitCode, 0);
        quitIn(env, folder);
    }

    // --at in zones whose clocks change a few hours from now, so that the next such time of day
    // falls into the change: standard time is UTC+1, summer time UTC+2.
    void aTimeTheClocksSkipIsRefusedAndARepeatedOneTakenFirst()
    {
        // Six hours ahead, away from midnight, so that both the rule and the answer name one date.
        const auto changeAhead = [](int offsetHours) {
            // Holds the wall clock of the made-up zone in a value marked as UTC, so that adding
            // hours is not disturbed by clock changes of the zone the tests run in.
            QDateTime local = QDateTime::currentDateTimeUtc().addSecs(offsetHours * 3600);
            local = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(6 * 3600);
            // 22:10 becomes 04:10 and 02:10 becomes 08:10, so the hour ends up between 3 and 21
            // and neither the change nor the half hour tried crosses a date.
            if (local.time().hour() < 3 || local.time().hour() > 21)
                local = local.addSecs(6 * 3600);
            return local;
        };

        const QDateTime spring = changeAhead(1);
        // A plain day number in a POSIX TZ rule counts from 0, while dayOfYear counts from 1.
        const int springDay = spring.date().dayOfYear() - 1;
        // With a change at 10:00 the clocks jump to 11:00, so 10:30 does not exist on that day.
        const QString skipped = QStringLiteral("%1:30").arg(spring.time().hour(), 2, 10, QLatin1Char('0'));
        {
            QTemporaryDir home;
            QProcessEnvironment env = ownInstanceEnvironment(home);
            // POSIX turns the sign around: XST-1 is UTC+1, and XDT without an offset is one hour
            // more. Summer time begins on the chosen day and hour and ends 200 days later; the
            // remainder keeps that day within the year, so day 300 gives 135.
            env.insert("TZ", QStringLiteral("XST-1XDT,%1/%2,%3/3")
                                 .arg(springDay)
                                 .arg(spring.time().hour())
                                 .arg((springDay + 200) % 365));
            const Run refused = runWith(env, {"--at", skipped, "--title", "Skipped"});
            QCOMPARE(refused.exitCode, 2);
            QVERIFY2(
                refused.err.contains(skipped + " does not exist on " + spring.date().toString(Qt::ISODate)),
                qPrintable(refused.err));
            QCOMPARE(refused.out, QString());
            QCOMPARE(storedEntries(home.filePath("config/brisvale-reminder/defaults.plist")).size(), 0);
            // There is an instance to end even though the reminder was refused, since the command
            // started it to have the time judged.
            quitIn(env, home.filePath("runtime"));
        }

        // The offset is 2 here because summer time still holds until the change.
        const QDateTime autumn = changeAhead(2);
        const int autumnDay = autumn.date().dayOfYear() - 1;
        const QString repeated = QStringLiteral("%1:30").arg(autumn.time().hour(), 2, 10, QLatin1Char('0'));
        {
            QTemporaryDir home;
            QProcessEnvironment env = ownInstanceEnvironment(home);
            // The change is written in summer time, one hour after the hour tried: at 11:00 the
            // clocks go back to 10:00, so 10:30 comes twice. Summer time begins at day + 165,
            // which is 200 days before its end once wrapped round the year, so it is in force now.
            env.insert("TZ", QStringLiteral("XST-1XDT,%1/2,%2/%3")
                                 .arg((autumnDay + 165) % 365)
                                 .arg(autumnDay)
                                 .arg(autumn.time().hour() + 1));
            const Run made = runWith(env, {"--at", repeated, "--title", "Twice"});
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
            const QJsonArray stored = storedEntries(home.filePath("config/brisvale-reminder/defaults.plist"));
            QCOMPARE(stored.size(), 1);
            // The first: still in summer time.
            const QDateTime first =
                QDateTime(autumn.date(), QTime(autumn.time().hour(), 30), Qt::UTC).addSecs(-7200);
            // The first 10:30 is at UTC+2 and so 08:30 UTC; the second one, at UTC+1, would be
            // 09:30 UTC and miss this value by 3600 seconds.
            QCOMPARE(qint64(stored.at(0).toObject().value("due").toDouble() + 978307200.0),
                     first.toSecsSinceEpoch());
            quitIn(env, home.filePath("runtime"));
        }
    }

    // A repeating reminder carries its rule into the stored list and --list --json, and once an
    // occurrence falls due the next one is listed; a bad combination makes nothing.
    void aRepeatingReminderIsListedWithItsRuleAndMovesOn()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = ownInstanceEnvironment(home);
        const QString stored = home.filePath("config/brisvale-reminder/defaults.plist");
        const Run standup = runWith(env, {"--at", "09:15", "--repeat", "weekdays", "--title", "Standup"});
        QVERIFY2(standup.exitCode == 0, qPrintable(standup.err));
        // The first occurrence comes after only two seconds, so the test can watch the series move
        // on without waiting out a whole minute.
        const Run stretch = runWith(env, {"--start", "2s", "--every", "1m", "--title", "Stretch"});
        QVERIFY2(stretch.exitCode == 0, qPrintable(stretch.err));
        // In turn a word that is no known repetition, a daily repetition given to a duration
        // instead of a time of day, and a count of zero.
        for (const QStringList& bad : {QStringList{"--at", "09:15", "--repeat", "fortnightly"},
                                       QStringList{"--start", "5m", "--repeat", "daily"},
                                       QStringList{"--at", "09:15", "--every", "45m", "--count", "0"}}) {
            const Run refused = runWith(env, bad);
            QCOMPARE(refused.exitCode, 2);
            QCOMPARE(refused.out, QString());
        }
        QCOMPARE(storedEntries(stored).size(), 2);

        const auto listed = [&env](const QString& title) {
            const QJsonArray entries =
                QJsonDocument::fromJson(runWith(env, {"--list", "--json"}).out.toUtf8()).array();
            for (const QJsonValue& entry : entries) {
                if (entry.toObject().value("title").toString() == title)
                    return entry.toObject();
            }
            // An empty object reads as 0 seconds remaining, so the wait below simply tries again
            // when the title is not listed.
            return QJsonObject();
        };
        const QJsonObject listedStandup = listed("Standup");
        // The word given on the command line is stored as an RFC 5545 rule, and the list shows
        // that rule.
        QCOMPARE(listedStandup.value("repeat").toString(),
                 QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
        const QDateTime standupDue =
            QDateTime::fromString(listedStandup.value("due").toString(), Qt::ISODate);
        QCOMPARE(standupDue.time(), QTime(9, 15));
        // Qt numbers the days from Monday as 1, so up to 5 is Monday to Friday, whatever day the
        // test runs on.
        QVERIFY(standupDue.date().dayOfWeek() <= 5);

        const QJsonObject first = storedEntries(stored).at(1).toObject();
        // A rule without an INTERVAL means every single one, so "1m" needs no number.
        QCOMPARE(first.value("repeat").toString(), QStringLiteral("FREQ=MINUTELY"));
        // Fallen due, the series is listed at its next occurrence, a minute after the first.
        QTRY_VERIFY_WITH_TIMEOUT(listed("Stretch").value("remaining_seconds").toInteger() > 30, 15000);
        // The first occurrence had at most 2 seconds left, so more than 30 can only belong to the
        // next one. The entry keeps its place in the stored list.
        const QJsonObject next = storedEntries(stored).at(1).toObject();
        // Exactly 60: the next moment is counted from the one that fell due, not from when the app
        // got round to handling it, so a series does not drift.
        QCOMPARE(next.value("due").toDouble() - first.value("due").toDouble(), 60.0);
        QCOMPARE(next.value("completed").toBool(), false);
        quitIn(env, home.filePath("runtime"));
    }

    // A stored title of any length is listed as the panel shows it, within the time a list takes.
    void aHugeTitleIsListedCut()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = ownInstanceEnvironment(home);
        // Stored moments count from the reference date, so the offset is taken off the Unix time.
        // A day ahead keeps the entry active for the whole test.
        const QByteArray due =
            QByteArray::number(QDateTime::currentSecsSinceEpoch() - qint64(978307200) + 86400);
        PlistDefaults(home.filePath("config/brisvale-reminder/defaults.plist"))
            .setObject("entries", "[{\"id\":\"00000000-0000-4000-8000-00000000000A\",\"title\":\"" +
                                      QByteArray(50 * 1024 * 1024, 'x') +
                                      "\",\"duration\":86400,\"due\":" + due + ",\"completed\":false}]");
        // Loading a list this size takes a while: the instance is asked until it answers.
        QProcess app;
        app.setProcessEnvironment(env);
        // Started without arguments, the app stays in this very process, so its pid can be
        // signalled below and its exit status read.
        app.start(BRISVALE_APP_BINARY, {});
        QVERIFY(app.waitForStarted());
        Run listed;
        const QDeadlineTimer deadline(120000);
        // Until the instance answers, --list fails with its own status, so the loop ends on the
        // first success or after two minutes.
        while ((listed = runWith(env, {"--list"})).exitCode != 0 && !deadline.hasExpired())
            QTest::qWait(200);
        QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
        QCOMPARE(listed.out.count('\n'), 1);
        // 299 characters and an ellipsis make 300, however long the stored title is.
        QCOMPARE(listed.out.section('\t', 2), QString(299, 'x') + QChar(0x2026) + '\n');
        const Run json = runWith(env, {"--list", "--json"});
        QVERIFY2(json.exitCode == 0, qPrintable(json.err));
        const QJsonArray listedJson = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(listedJson.at(0).toObject().value("title").toString(), QString(299, 'x') + QChar(0x2026));
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitCode(), 0);
    }
};

// Needs only a core application: the windows belong to the child processes, so the test program
// itself runs without a display.
QTEST_GUILESS_MAIN(TestCommandLineProcess)
#include "tst_commandlineprocess.moc"
