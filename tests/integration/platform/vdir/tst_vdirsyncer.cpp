/*
 * Takes an entry from an EntryStore through its reminders folder to a CalDAV server and brings a
 * change made on the server back. initTestCase starts Radicale once and learns its port from the
 * log; the test then writes a vdirsyncer configuration with that port. The vdirsyncer helper
 * copies between folder and server when it is run, and request speaks HTTP to the server directly,
 * to check what arrived and to edit it. The configuration, the server's storage and the reminders
 * all lie in one temporary home.
 */
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "vdirreminders.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

// The reminders folder synced by vdirsyncer with a CalDAV server, Radicale on loopback.
class TestVdirsyncer : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QProcess radicale;
    // Zero until the server's log has named the port; nothing may build a server address before
    // that.
    quint16 port = 0;
    QNetworkAccessManager network;

    QProcessEnvironment toolEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        for (const QString& name : {QStringLiteral("http_proxy"), QStringLiteral("https_proxy"),
                                    QStringLiteral("HTTP_PROXY"), QStringLiteral("HTTPS_PROXY")})
            environment.remove(name);
        return environment;
    }

    bool vdirsyncer(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(toolEnvironment());
        process.start(QStringLiteral("vdirsyncer"),
                      QStringList{QStringLiteral("-c"), home.filePath(QStringLiteral("vdirsyncer.conf"))} +
                          arguments);
        // discover asks before it makes the collection on the server.
        process.write("y\ny\ny\n");
        // Closing the input gives the tool an end of file, so a question beyond the prepared
        // answers cannot keep it waiting for more.
        process.closeWriteChannel();
        const bool ok = process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit &&
                        process.exitCode() == 0;
        if (!ok)
            qWarning().noquote() << "vdirsyncer" << arguments << "failed:" << process.readAllStandardError();
        return ok;
    }

    // Sends one request and blocks, with the event loop running, until the reply is finished or 30
    // seconds have passed. The caller owns the reply. Any verb works, which PROPFIND needs.
    std::unique_ptr<QNetworkReply> request(const QByteArray& verb, const QString& path,
                                           const QByteArray& body = QByteArray(),
                                           const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
        // The finished signal is emitted once. Waiting for it on a reply that has already finished
        // would use up the whole 30 seconds.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            finished.wait(30000);
        }
        return reply;
    }

    // Replaces the whole file. The QFile closes as it goes out of scope, so the text is written
    // out before a tool is started on it.
    static void writeText(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Does for this process's own requests what toolEnvironment does for the tools.
        network.setProxy(QNetworkProxy::NoProxy);

        // Radicale binds a free port itself and names it in its log; the rest of the log is passed
        // on, requests aside.
        writeText(
            home.filePath(QStringLiteral("radicale.conf")),
            QStringLiteral("[server]\nhosts = 127.0.0.1:0\n[auth]\ntype = none\n[rights]\ntype = owner_only\n"
                           "[storage]\nfilesystem_folder = %1\n[web]\ntype = none\n[logging]\nlevel = info\n")
                .arg(home.filePath(QStringLiteral("server")))
                .toUtf8());
        radicale.setProcessEnvironment(toolEnvironment());
        // The log arrives on standard error; canReadLine and readLine look at the current read
        // channel, which is standard output by default.
        radicale.setReadChannel(QProcess::StandardError);
        // Connected before the start so that the line with the port cannot be missed.
        connect(&radicale, &QProcess::readyReadStandardError, this, [this] {
            static const QRegularExpression listening(
                QStringLiteral("Listening on '\\[127\\.0\\.0\\.1\\]:(\\d+)'"));
            // One signal can bring several lines or part of one. The loop takes the complete ones
            // and leaves a partial line buffered for the next signal.
            while (radicale.canReadLine()) {
                const QByteArray line = radicale.readLine();
                const QRegularExpressionMatch match = listening.match(QString::fromUtf8(line));
                if (match.hasMatch())
                    port = match.captured(1).toUShort();
                else if (!line.contains("[INFO]") && !line.contains("[DEBUG]"))
                    std::fputs(line.constData(), stderr);
            }
        });
        radicale.start(QStringLiteral("radicale"),
                       {QStringLiteral("--config"), home.filePath(QStringLiteral("radicale.conf"))});
        QVERIFY(radicale.waitForStarted());
        // waitForStarted only says that the process runs. The port is known once the server
        // listens, and this wait runs the event loop that delivers the log.
        QTRY_VERIFY_WITH_TIMEOUT(port != 0, 30000);
    }

    void cleanupTestCase()
    {
        // Asks politely first and kills the server only if it is still running after ten seconds.
        radicale.terminate();
        if (!radicale.waitForFinished(10000))
            radicale.kill();
    }

    void anEntryReachesTheServerAndAServerChangeComesBack()
    {
        const QString root = home.filePath(QStringLiteral("data/brisvale-reminder/reminders"));
        MemoryDefaults defaults;
        Preferences preferences(defaults);
        L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US"));
        RecordingNotificationCenter center;
        SystemClock clock;
        VdirReminders database(root, l10n);
        // Declared after everything it is given, so it is destroyed before the database, the
        // center and the defaults.
        EntryStore store(defaults, center, l10n, clock);
        store.setRemindersDatabase(&database);
        connect(&database, &RemindersDatabase::changed, &store, &EntryStore::reconcile);
        store.setSyncEnabled(true);
        QTRY_VERIFY(store.syncing());
        const Entry entry = store.add(QStringLiteral("Laundry"), 3600);
        // The reminder's id is also the UID in the file. It is kept to find the to-do on the
        // server and to show at the end that the entry is still tied to the same one.
        const QString uid = *store.entry(entry.id)->reminderId;

        // The local side is root, whose subfolders are the collections, so the folder reminders
        // becomes /test/reminders/ under the user name test. The two paths are filled in by one
        // arg call, so a percent sign in the first cannot be taken for a place of the second.
        writeText(
            home.filePath(QStringLiteral("vdirsyncer.conf")),
            QStringLiteral("[general]\nstatus_path = \"%1/\"\n\n"
                           "[pair reminders]\na = \"local\"\nb = \"server\"\n"
                           "collections = [\"from a\", \"from b\"]\n\n"
                           "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\nfileext = \".ics\"\n\n"
                           "[storage server]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:%3/\"\n"
                           "username = \"test\"\npassword = \"test\"\nitem_types = [\"VTODO\"]\n")
                .arg(home.filePath(QStringLiteral("status")), root)
                .arg(port)
                .toUtf8());
        // vdirsyncer syncs only collections it has discovered, so this has to run before the first
        // sync.
        QVERIFY(vdirsyncer({QStringLiteral("discover"), QStringLiteral("reminders")}));
        QVERIFY(vdirsyncer({QStringLiteral("sync")}));

        const auto collection = request("GET", QStringLiteral("/test/reminders/"));
        QCOMPARE(collection->error(), QNetworkReply::NoError);
        const QByteArray served = collection->readAll();
        QVERIFY2(served.contains("UID:" + uid.toUtf8()), served.constData());
        QVERIFY(served.contains("SUMMARY:Laundry"));

        // Someone edits the to-do on the server.
        const auto listing =
            request("PROPFIND", QStringLiteral("/test/reminders/"), QByteArray(), {{"Depth", "1"}});
        // The namespace prefix is optional, so both <href> and <D:href> match. The .ics ending
        // passes over the collection's own entry, which PROPFIND with depth 1 lists too.
        static const QRegularExpression itemHref(QStringLiteral("<(?:\\w+:)?href>([^<]+\\.ics)</"));
        const QRegularExpressionMatch href = itemHref.match(QString::fromUtf8(listing->readAll()));
        QVERIFY(href.hasMatch());
        const auto item = request("GET", href.captured(1));
        // Sent back as If-Match, so the server accepts the edit only if the item is still the one
        // read here.
        const QByteArray etag = item->rawHeader("ETag");
        QByteArray edited = item->readAll();
        QVERIFY(edited.contains("SUMMARY:Laundry"));
        // Only the title changes. The UID stays, so this is an edit of the same to-do and not a
        // new one.
        edited.replace("SUMMARY:Laundry", "SUMMARY:Fold the laundry");
        const auto put = request("PUT", href.captured(1), edited,
                                 {{"Content-Type", "text/calendar; charset=utf-8"}, {"If-Match", etag}});
        QCOMPARE(put->error(), QNetworkReply::NoError);

        QVERIFY(vdirsyncer({QStringLiteral("sync")}));
        QTRY_COMPARE(store.entry(entry.id)->title, QStringLiteral("Fold the laundry"));
        // The same id and a single entry show that the change was taken into the existing entry,
        // not added as a second.
        QCOMPARE(store.entry(entry.id)->reminderId, uid);
        QCOMPARE(store.items().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestVdirsyncer)
#include "tst_vdirsyncer.moc"
