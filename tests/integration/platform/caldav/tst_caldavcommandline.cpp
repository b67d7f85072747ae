/*
 * Runs the app's binary as a child process and judges it from outside: by its exit status, what it
 * prints, the files it leaves and what the server holds. The tests share one Radicale and one home
 * folder, while the keyring and its session bus are made anew in the tests that need them. For
 * that reason a test that adds an account removes it again before it ends, and a test that fails
 * halfway can upset those after it. The server's certificate is put into the app's configuration
 * before the first test.
 */
#include "keyringdaemon.h"
#include "notificationdaemonmock.h"
#include "plistdefaults.h"
#include "radicaleserver.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// The account options of the real binary: the password from standard input, the keyring, the
// list for new reminders, and what it says when something is missing.
class TestCalDavCommandLine : public QObject
{
    Q_OBJECT

    RadicaleServer server;
    // Stands for the user's home, configuration, data and state in every run. The server keeps its
    // own files in another folder.
    QTemporaryDir home;

    // The bus address decides which keyring the app finds, and whether a second command can reach
    // an app that is already running.
    QProcessEnvironment environment(const QString& busAddress) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("http_proxy"), QStringLiteral("https_proxy")})
            environment.remove(name);
        return environment;
    }

    struct Run
    {
        // Stays -1 when the app crashed or did not end in time, so no test that expects 0, 1 or 2
        // can take that for a result.
        int status = -1;
        QString out;
        QString err;
    };
    // Blocks without running this process's event loop, so a server the app is to talk to has to
    // live in another process.
    Run run(const QString& busAddress, const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        QProcess app;
        app.setProcessEnvironment(environment(busAddress));
        app.start(QStringLiteral(BRISVALE_APP_BINARY), arguments);
        app.write(input);
        // Ends standard input, so an app that reads on after the given text, or was given none,
        // sees the end instead of waiting.
        app.closeWriteChannel();
        Run result;
        if (!app.waitForFinished(90000)) {
            app.kill();
            // Collects the killed process before QProcess is destroyed. The result returned is the
            // default one, without output.
            app.waitForFinished();
            return result;
        }
        result.status = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
        result.out = QString::fromUtf8(app.readAllStandardOutput());
        result.err = QString::fromUtf8(app.readAllStandardError());
        return result;
    }

    // Reads the file the app wrote, not the app's own view. A missing file gives the same empty
    // array as a file without accounts, so isEmpty() holds for both.
    QJsonArray accounts() const
    {
        QFile file(home.filePath(QStringLiteral("config/brisvale-reminder/caldav-accounts.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("accounts")).toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        // A runtime folder has to belong to the user alone, with mode 0700, and Qt complains about
        // one that is open to others.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        server.addUser(QStringLiteral("alice"), QStringLiteral("alice-secret-1"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The test's own authority, trusted by this user for this server.
        QDir(home.path()).mkpath(QStringLiteral("config/brisvale-reminder"));
        // This has to come after start(), which makes the certificate, and after mkpath(), because
        // QFile::copy does not make folders.
        QVERIFY(
            QFile::copy(server.certificatePath(),
                        home.filePath(QStringLiteral("config/brisvale-reminder/caldav-certificates.pem"))));
    }

    void withoutAKeyringTheAccountIsNotAddedAndTheAppSaysWhy()
    {
        PrivateSessionBus bare; // no Secret Service on it
        QVERIFY2(bare.start(), qPrintable(bare.errorString()));
        // The address, user, password and list are all good here, so the missing keyring is the
        // only thing that can stop the account from being added.
        const Run added =
            run(bare.address(),
                {QStringLiteral("--add-account"), server.root().toString(), QStringLiteral("--user"),
                 QStringLiteral("alice"), QStringLiteral("--list"), QStringLiteral("Tasks")},
                "alice-secret-1\n");
        // 1 means that the action was tried and failed. Arguments that make no sense give 2, as
        // badArgumentsAreRefused() checks.
        QCOMPARE(added.status, 1);
        QVERIFY2(added.err.contains(QStringLiteral("the account was not added: no keyring answers")),
                 qPrintable(added.err));
        QVERIFY(accounts().isEmpty());
        // Nothing was made on the server either.
        QVERIFY(!QFileInfo::exists(server.collectionFolder(QStringLiteral("/alice/tasks/"))));
    }

    void addSyncAndRemoveFromTheCommandLine()
    {
        KeyringDaemon keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));

        // The keyring answers this time and the password is wrong, so the message must be about
        // the sign-in.
        const Run wrong = run(keyring.bus().address(),
                              {QStringLiteral("--add-account"), server.root().toString(),
                               QStringLiteral("--user"), QStringLiteral("alice")},
                              "not-it\n");
        QCOMPARE(wrong.status, 1);
        QVERIFY2(wrong.err.contains(QStringLiteral("Sign-in to 127.0.0.1 failed")), qPrintable(wrong.err));

        // The server has no list called Tasks yet, so --list has to make it.
        const Run added =
            run(keyring.bus().address(),
                {QStringLiteral("--add-account"), server.root().toString(), QStringLiteral("--user"),
                 QStringLiteral("alice"), QStringLiteral("--list"), QStringLiteral("Tasks")},
                "alice-secret-1\n");
        QVERIFY2(added.status == 0, qPrintable(added.err));
        QCOMPARE(added.out.trimmed(), QStringLiteral("Tasks — alice@127.0.0.1"));
        const QJsonArray known = accounts();
        QCOMPARE(known.size(), 1);
        // The folder name is chosen by the app, so it is read from the account file rather than
        // assumed.
        const QString folder =
            known.at(0)[QStringLiteral("lists")].toArray().at(0)[QStringLiteral("folder")].toString();
        // The list made on the server is the one for new reminders, and sync is on.
        PlistDefaults defaults(home.filePath(QStringLiteral("config/brisvale-reminder/defaults.plist")));
        QCOMPARE(defaults.object(QStringLiteral("reminderList")).toString(), folder);
        QCOMPARE(defaults.object(QStringLiteral("sync")).toBool(), true);
        QVERIFY(
            QFileInfo(home.filePath(QStringLiteral("data/brisvale-reminder/reminders/") + folder)).isDir());

        // A to-do made there arrives with --sync-now.
        const QString collection =
            QUrl(known.at(0)[QStringLiteral("lists")].toArray().at(0)[QStringLiteral("url")].toString())
                .path();
        // 201 says that the item is new on the server. The app has not seen it, so a copy on this
        // computer can only come from the sync below.
        QCOMPARE(
            server
                .request(
                    "PUT", collection + QStringLiteral("one.ics"), QStringLiteral("alice"),
                    QStringLiteral("alice-secret-1"),
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:one\r\n"
                    "DTSTAMP:20260101T000000Z\r\nSUMMARY:From the phone\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                    {{"Content-Type", "text/calendar"}})
                .status,
            201);
        // No app is running on this bus, so the command has to do the round by itself and finish
        // it before it exits.
        const Run synced = run(keyring.bus().address(), {QStringLiteral("--sync-now")});
        QVERIFY2(synced.status == 0,
                 qPrintable(QStringLiteral("status %1: %2").arg(synced.status).arg(synced.err)));
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("data/brisvale-reminder/reminders/") + folder +
                                                QStringLiteral("/one.ics"))));
        // Not on a terminal: no progress line in what a script reads.
        QVERIFY2(!synced.err.contains(QStringLiteral("Fetched")), qPrintable(synced.err));

        // The password is in no file.
        for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            // Hidden files and subfolders are searched too, and a file that cannot be opened fails
            // the test instead of being passed over. Radicale's own password file is not under
            // this folder.
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("alice-secret-1"), qPrintable(file.fileName()));
        }

        const Run removed =
            run(keyring.bus().address(), {QStringLiteral("--remove-account"), server.root().toString()});
        QVERIFY2(removed.status == 0, qPrintable(removed.err));
        QVERIFY(accounts().isEmpty());
        // The account is gone by now, so the same command has nothing to remove and must say so by
        // its status.
        const Run again =
            run(keyring.bus().address(), {QStringLiteral("--remove-account"), server.root().toString()});
        QCOMPARE(again.status, 1);
    }

    // On a terminal, the first sync of a long list says how far it is, batch by batch.
    void onATerminalTheFirstSyncSaysHowFarItIs()
    {
        KeyringDaemon keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        const QString collection = QStringLiteral("/alice/errands/");
        QVERIFY(server.makeCalendar(collection, QStringLiteral("Errands"), {QStringLiteral("VTODO")},
                                    QStringLiteral("alice"), QStringLiteral("alice-secret-1")));
        // The to-dos are put straight into the server's folder, which is quicker than 150
        // requests. The server is down meanwhile and comes back on the same port with the same
        // data.
        server.stop();
        for (int i = 0; i < 150; ++i) {
            // The name is added without a slash, so this relies on collectionFolder() giving a
            // path that ends in one.
            QFile file(server.collectionFolder(collection) + QStringLiteral("e%1.ics").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:e" +
                       QByteArray::number(i) +
                       "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Errand\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        // script(1) gives the command a terminal of its own and passes the password on to it.
        QProcess terminal;
        terminal.setProcessEnvironment(environment(keyring.bus().address()));
        // With -e script ends with the status of the command it ran, so the exit code checked
        // below is the app's. -q leaves out script's own messages, and the record it would write
        // goes to /dev/null. The command is one line for a shell, so neither the path of the
        // binary nor the address may hold a space.
        terminal.start(QStringLiteral("script"),
                       {QStringLiteral("-qec"),
                        QStringLiteral("%1 --add-account %2 --user alice --list Errands")
                            .arg(QStringLiteral(BRISVALE_APP_BINARY), server.root().toString()),
                        QStringLiteral("/dev/null")});
        QVERIFY(terminal.waitForStarted());
        // Written at once, without waiting for a prompt: the terminal keeps the line until the app
        // reads it.
        terminal.write("alice-secret-1\n");
        QVERIFY(terminal.waitForFinished(90000));
        // A terminal does not keep standard output and standard error apart, so the progress lines
        // are found here whichever of the two they were written to.
        const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
        QCOMPARE(terminal.exitCode(), 0);
        // 150 to-dos do not fit into one batch: the count stands at 100 after an earlier batch and
        // at 150 after the last.
        QVERIFY2(shown.contains(QStringLiteral("Fetched 100 of 150 to-dos…")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Fetched 150 of 150 to-dos…")), qPrintable(shown));

        const Run removed =
            run(keyring.bus().address(), {QStringLiteral("--remove-account"), server.root().toString()});
        QVERIFY2(removed.status == 0, qPrintable(removed.err));
    }

    // With the app running, --sync-now waits for the round it asked for and reports its result.
    void syncNowWithTheAppRunningReportsTheRound()
    {
        KeyringDaemon keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        NotificationDaemonMock notifications(keyring.bus());
        QVERIFY2(notifications.start(), qPrintable(notifications.errorString()));
        const QString bus = keyring.bus().address();
        const Run added =
            run(bus,
                {QStringLiteral("--add-account"), server.root().toString(), QStringLiteral("--user"),
                 QStringLiteral("alice"), QStringLiteral("--list"), QStringLiteral("Tasks")},
                "alice-secret-1\n");
        QVERIFY2(added.status == 0, qPrintable(added.err));
        const QJsonObject list = accounts().at(0)[QStringLiteral("lists")].toArray().at(0).toObject();
        // The list's folder on this computer, where the to-do put on the server further down has
        // to turn up.
        const QString folder = home.filePath(QStringLiteral("data/brisvale-reminder/reminders/") +
                                             list[QStringLiteral("folder")].toString());

        QProcess app;
        app.setProcessEnvironment(environment(bus));
        // Started without options the app stays running, and the commands after this are separate
        // processes on the same bus and home.
        app.start(QStringLiteral(BRISVALE_APP_BINARY), {});
        QVERIFY(app.waitForStarted());
        // The app needs a moment to come up. The macro evaluates its expression anew at each try,
        // so --list is run again and again until it ends with 0.
        QTRY_COMPARE_WITH_TIMEOUT(run(bus, {QStringLiteral("--list")}).status, 0, 30000);

        // The port is closed from here on, so the round cannot reach the server, and the command
        // has to pass on the failure of a round done by the running app.
        server.stop();
        const Run down = run(bus, {QStringLiteral("--sync-now")});
        QVERIFY2(down.status == 1, qPrintable(QStringLiteral("status %1").arg(down.status)));
        QVERIFY2(down.err.contains(QStringLiteral("127.0.0.1 cannot be reached")), qPrintable(down.err));
        // Asked again, it is said again: the command reports every round it asked for.
        const Run stillDown = run(bus, {QStringLiteral("--sync-now")});
        QCOMPARE(stillDown.status, 1);
        QVERIFY2(stillDown.err.contains(QStringLiteral("127.0.0.1 cannot be reached")),
                 qPrintable(stillDown.err));

        // It comes back on the port it had, so the address kept with the account is still right.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Put there only after the two failed rounds, so that finding two.ics on this computer
        // proves the round below went through.
        QCOMPARE(server
                     .request("PUT",
                              QUrl(list[QStringLiteral("url")].toString()).path() + QStringLiteral("two.ics"),
                              QStringLiteral("alice"), QStringLiteral("alice-secret-1"),
                              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\n"
                              "UID:two\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Back\r\nEND:VTODO\r\n"
                              "END:VCALENDAR\r\n",
                              {{"Content-Type", "text/calendar"}})
                     .status,
                 201);
        const Run up = run(bus, {QStringLiteral("--sync-now")});
        QVERIFY2(up.status == 0, qPrintable(up.err));
        // It returned once the round was done: what the server holds is here already.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/two.ics")));

        QCOMPARE(run(bus, {QStringLiteral("--quit")}).status, 0);
        // --quit returning 0 does not prove that the app has ended, so its process is waited for
        // before the account is removed.
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(run(bus, {QStringLiteral("--remove-account"), server.root().toString()}).status, 0);
    }

    // A server whose /.well-known/caldav sends the sign-in to another origin (here: Radicale on
    // another port): followed only with --trust-redirect, which then says where it signed in.
    void aRedirectToAnotherOriginIsFollowedOnlyWhenTrusted()
    {
        KeyringDaemon keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        // A separate process because run() blocks this one: a QTcpServer here would get no event
        // loop to answer with while the app waits for it.
        QProcess redirector;
        // Answers PROPFIND and GET alike with a 301 to the address given as its argument, after
        // reading the request's body. Port 0 lets the system choose a free one, which is printed
        // as the first line. The flush matters, as Python holds back output to a pipe and the test
        // would wait for the port in vain.
        redirector.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import http.server, sys
class Moved(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.rfile.read(int(self.headers.get('Content-Length') or 0))
        self.send_response(301)
        self.send_header('Location', sys.argv[1])
        self.send_header('Content-Length', '0')
        self.end_headers()
    do_PROPFIND = do_GET = answer
    def log_message(self, *arguments):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Moved)
print(server.server_address[1], flush=True)
server.serve_forever()
)"),
                                                     server.root().toString()});
        QVERIFY(redirector.waitForStarted());
        QVERIFY(redirector.waitForReadyRead(10000));
        const QString typed =
            QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromUtf8(redirector.readLine().trimmed()));
        const QStringList add = {QStringLiteral("--add-account"), typed,
                                 QStringLiteral("--user"),        QStringLiteral("alice"),
                                 QStringLiteral("--list"),        QStringLiteral("Tasks")};

        // The password is right, so the failure can only be about the redirect, and the message
        // has to name both addresses and the option that allows it.
        const Run asked = run(keyring.bus().address(), add, "alice-secret-1\n");
        QCOMPARE(asked.status, 1);
        QVERIFY2(asked.err.contains(typed + QStringLiteral(" sends sign-ins to another address, ") +
                                    server.root().toDisplayString()),
                 qPrintable(asked.err));
        QVERIFY2(asked.err.contains(QStringLiteral("--trust-redirect")), qPrintable(asked.err));
        QVERIFY(accounts().isEmpty());

        // The same arguments with one more option, so the option alone makes the difference.
        const Run trusted = run(keyring.bus().address(),
                                add + QStringList{QStringLiteral("--trust-redirect")}, "alice-secret-1\n");
        QVERIFY2(trusted.status == 0, qPrintable(trusted.err));
        QVERIFY2(trusted.err.contains(QStringLiteral("Signed in at %1, where %2 sent the sign-in.")
                                          .arg(server.root().toDisplayString(), typed)),
                 qPrintable(trusted.err));
        QCOMPARE(accounts().size(), 1);
        // The account is kept under the server that took the sign-in, not under the address typed.
        // That is why the removal below names server.root() and works with the redirector already
        // gone.
        QCOMPARE(accounts().at(0)[QStringLiteral("server")].toString(), server.root().toString());
        redirector.kill();
        redirector.waitForFinished();
        QCOMPARE(run(keyring.bus().address(), {QStringLiteral("--remove-account"), server.root().toString()})
                     .status,
                 0);
    }

    void badArgumentsAreRefused_data()
    {
        // The rows cover a missing user, a missing address, two actions at once, and two options
        // that have no place beside --sync-now.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no user") << QStringList{QStringLiteral("--add-account"),
                                                QStringLiteral("https://x.example/")};
        QTest::newRow("no address") << QStringList{QStringLiteral("--add-account"), QStringLiteral("--user"),
                                                   QStringLiteral("a")};
        QTest::newRow("two actions") << QStringList{QStringLiteral("--sync-now"),
                                                    QStringLiteral("--remove-account"),
                                                    QStringLiteral("https://x.example/")};
        QTest::newRow("trust without add")
            << QStringList{QStringLiteral("--sync-now"), QStringLiteral("--trust-redirect")};
        // --list alone is a good command, used above to see whether the app is up; here it comes
        // with a name and another action.
        QTest::newRow("list without add")
            << QStringList{QStringLiteral("--sync-now"), QStringLiteral("--list"), QStringLiteral("Tasks")};
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QStringList, arguments);
        // No bus address and no input are given, so the refusal has to come from the arguments
        // alone, before a keyring or a running app is needed.
        const Run refused = run(QString(), arguments);
        QCOMPARE(refused.status, 2);
        QVERIFY(!refused.err.isEmpty());
    }
};

// No GUI is needed in this process, as the app under test runs in its own.
QTEST_GUILESS_MAIN(TestCalDavCommandLine)
#include "tst_caldavcommandline.moc"
