#include "collectionsync.h"
#include "davclient.h"
#include "radicaleserver.h"
#include "stallingproxy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

const QString alice = QStringLiteral("alice");
const QString alicePassword = QStringLiteral("alice-secret-1");
constexpr int itemCount = 250;  // three batches, the last one short
constexpr int timeoutMs = 6000; // each stall costs this much; a loaded Radicale answers well within it

QByteArray todoText(int i)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Second client//EN\r\nBEGIN:VTODO\r\nUID:item-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Item " + QByteArray::number(i) +
           " with a summary long enough to look like one a person writes\r\nDUE:20261201T100000Z\r\n"
           "STATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

} // namespace

// A first sync of a long list against Radicale, through a proxy that hangs in the middle of a
// batch: the batch is asked for again alone, and a sync the server stops for good keeps what came
// and resumes from there.
class TestStalledSync : public QObject
{
    Q_OBJECT

    RadicaleServer server{RadicaleServer::Transport::PlainHttp};
    std::unique_ptr<StallingProxy> proxy;
    QTemporaryDir home;
    int listNumber = 0;

    // A list another client filled with itemCount to-dos while the server was down.
    QString filledList()
    {
        const QString path = QStringLiteral("/alice/list%1/").arg(++listNumber);
        if (!server.makeCalendar(path, QStringLiteral("List %1").arg(listNumber), {QStringLiteral("VTODO")},
                                 alice, alicePassword))
            qWarning() << "MKCALENDAR failed" << path;
        server.stop();
        for (int i = 0; i < itemCount; ++i) {
            QFile file(server.collectionFolder(path) + QStringLiteral("item-%1.ics").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(todoText(i)) < 0)
                qWarning() << "cannot write" << file.fileName();
        }
        if (!server.start())
            qWarning() << server.errorString();
        return path;
    }

    static int fileCount(const QString& folder)
    {
        return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files).size());
    }

    std::unique_ptr<DavClient> client() const
    {
        auto client = std::make_unique<DavClient>(proxy->url(QStringLiteral("/")), alice, alicePassword);
        client->setTimeoutMs(timeoutMs);
        return client;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        server.addUser(alice, alicePassword);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
    }

    void init()
    {
        proxy = std::make_unique<StallingProxy>(static_cast<quint16>(server.root().port()));
        QVERIFY(proxy->listen());
    }

    void aStalledBatchIsAskedAgainAlone()
    {
        const QString collection = filledList();
        const QString local = home.filePath(QStringLiteral("again"));
        proxy->stallBatches({2});
        const std::unique_ptr<DavClient> davClient = client();
        CollectionSync sync(*davClient, proxy->url(collection), local, local + QStringLiteral(".json"));
        QList<QPair<int, int>> progress;
        sync.setProgress([&progress](int fetched, int total) { progress.append({fetched, total}); });

        const SyncOutcome outcome = sync.run();
        QVERIFY2(outcome.failure == DavFailure::None, qPrintable(outcome.detail));
        QCOMPARE(outcome.downloaded, itemCount);
        QCOMPARE(fileCount(local), itemCount);
        // The listing once, so the round never started over; three batches, and the one that
        // stalled asked again once, for what had not come yet. (A slow server may make another
        // batch time out without the proxy's doing; the test looks at the one it stalled.)
        QCOMPARE(proxy->requestCount() - proxy->multigets().size(), 1);
        int batches = 0;
        int retriesOfTheStalled = 0;
        for (const StallingProxy::Multiget& multiget : proxy->multigets()) {
            batches = std::max(batches, multiget.batch);
            if (multiget.batch == 2 && multiget.retry) {
                ++retriesOfTheStalled;
                QVERIFY2(multiget.items > 0 && multiget.items < 100,
                         qPrintable(QString::number(multiget.items)));
            }
        }
        QCOMPARE(batches, 3);
        QCOMPARE(retriesOfTheStalled, 1);
        const QList<QPair<int, int>> expected{{100, 250}, {200, 250}, {250, 250}};
        QCOMPARE(progress, expected);
    }

    void aStoppedFirstSyncResumesWhereItStopped()
    {
        const QString collection = filledList();
        const QString local = home.filePath(QStringLiteral("resumed"));
        const QString state = local + QStringLiteral(".json");

        // The server hangs from the second batch on, also when asked again.
        proxy->stallBatchesFrom(2);
        int kept = 0;
        {
            const std::unique_ptr<DavClient> davClient = client();
            CollectionSync sync(*davClient, proxy->url(collection), local, state);
            const SyncOutcome outcome = sync.run();
            QVERIFY2(outcome.failure == DavFailure::Unreachable, qPrintable(outcome.detail));
            kept = fileCount(local);
            // The first batch, and what came of the second before it hung.
            QVERIFY2(kept > 100 && kept < itemCount,
                     qPrintable(QStringLiteral("%1 kept, %2 downloaded, %3 batches asked; %4")
                                    .arg(kept)
                                    .arg(outcome.downloaded)
                                    .arg(proxy->multigets().size())
                                    .arg(outcome.detail)));
            QCOMPARE(outcome.downloaded, kept);
        }

        // The next round fetches only the rest, and uploads nothing of what the first one kept.
        proxy->stallNothing();
        const std::unique_ptr<DavClient> davClient = client();
        CollectionSync sync(*davClient, proxy->url(collection), local, state);
        const SyncOutcome outcome = sync.run();
        QVERIFY2(outcome.failure == DavFailure::None, qPrintable(outcome.detail));
        QCOMPARE(davClient->itemsFetched(), itemCount - kept);
        QCOMPARE(outcome.downloaded, itemCount - kept);
        QCOMPARE(outcome.uploaded, 0);
        QCOMPARE(fileCount(local), itemCount);
        QCOMPARE(fileCount(server.collectionFolder(collection)), itemCount);

        // And it is all there: a round after that finds nothing to do.
        CollectionSync idle(*davClient, proxy->url(collection), local, state);
        const SyncOutcome nothing = idle.run();
        QCOMPARE(nothing.failure, DavFailure::None);
        QCOMPARE(nothing.downloaded + nothing.uploaded + nothing.removedLocally + nothing.removedOnServer, 0);
    }
};

QTEST_GUILESS_MAIN(TestStalledSync)
#include "tst_stalledsync.moc"
