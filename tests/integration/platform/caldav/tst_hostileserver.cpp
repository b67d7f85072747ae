/*
 * Runs account rounds and single requests of the CalDAV client against two scripted HTTP servers
 * on the local host, one of them standing for a foreign origin, and checks what reaches the disk
 * and the wire. Each test first installs an answer function, then starts the client; the server
 * logs the request, calls that function and writes back what it returns. The servers live on the
 * test's thread, so they answer only while that thread handles events, which is why a round runs
 * on a thread of its own. The log outlives a round and a test, so a test that counts requests must
 * clear it or count everything so far.
 */
#include "caldavsync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>

namespace {

struct Request
{
    QByteArray method;
    QByteArray target; // as written on the request line
    // Set as soon as an Authorization header is present; its contents are not checked.
    bool signedIn = false;
    QByteArray body;
};

struct Answer
{
    // Kept an aggregate so tests can write Answer{207, {}, body}; the order of the fields is
    // therefore part of how it is used, and the default on stream lets it be left out.
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the status line and headers go out alone and this writes the body as it likes.
    std::function<void(QTcpSocket*)> stream = {};
};

// Keeps writing to socket every intervalMs, bytes at a time, until the client goes.
void keepWriting(QTcpSocket* socket, int intervalMs, const QByteArray& bytes)
{
    // The socket owns the timer, so the writing ends when the socket is deleted after its
    // disconnect.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, bytes] {
        // Skips a turn while four chunks or more are still queued; without this an interval of 0
        // would fill memory faster than the client reads.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * bytes.size())
            socket->write(bytes);
    });
    timer->start(intervalMs);
}

// A plain-HTTP server on 127.0.0.1 that answers whatever the test wants and writes down every
// request it gets, one request per connection.
class ScriptedServer : public QObject
{
public:
    // Called on the test's thread once per complete request. Until a test replaces it, everything
    // gets a 404.
    std::function<Answer(const Request&)> answer = [](const Request&) { return Answer{404, {}, {}}; };
    QList<Request> requests;

    // With no port given the system picks a free one, so two servers never share an origin.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString& path) const
    {
        // The port is known only after start(), so no address can be built before that.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    ScriptedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

private:
    // Runs at every arrival of data and may see a request in pieces. It gathers them per socket
    // and returns early until the head and the announced body are both complete.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes: "Content-Length: 12\r" gives the name "content-length" and the value
        // "12".
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // Stays 0 when no length is announced, so such a request is complete at the blank line.
        qsizetype length = 0;
        for (const QByteArray& line : lines.mid(1)) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            if (name == "authorization")
                request.signedIn = true;
        }
        // The 4 is the blank-line mark itself. With a head of 100 bytes and a length of 20,
        // nothing is answered before 124 bytes are in.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        // Ends the life of the buffer reference taken above, so the body has to be copied out
        // first.
        m_buffers.remove(socket);
        // Logged before answering, so a request counts even when its answer is refused or never
        // finishes.
        requests.append(request);
        const Answer reply = answer(request);
        // A streamed answer gets no Content-Length and no Connection header of its own, and the
        // socket stays open: the test chooses the headers and the client ends the exchange.
        if (reply.stream) {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
            for (const auto& [name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            socket->write(head + "\r\n");
            reply.stream(socket);
            return;
        }
        QByteArray text =
            "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers)
            text += name + ": " + value + "\r\n";
        text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        socket->write(text);
        // Closes only after the queued bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The uid serves as the summary too, so each item's text differs from the others.
QByteArray todoText(const QByteArray& uid)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Hostile//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + uid + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// Both arguments go in unescaped and must already be fit for XML. The d prefix has to be declared
// by the multistatus element around it.
QByteArray response(const QByteArray& href, const QByteArray& props)
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

} // namespace

// A server that names items outside the list it is asked about, and redirects elsewhere.
class TestHostileServer : public QObject
{
    Q_OBJECT

    ScriptedServer server;
    ScriptedServer elsewhere; // another origin: another port of the same host
    QTemporaryDir home;

    const QString collection = QStringLiteral("/dav/cal/");

    // Hrefs that must not become local files: other folders, climbing paths, escaped slashes, dots
    // and NULs, names with a leading dot, an overlong name and other origins. The folded one
    // resolves to a direct item, /dav/cal/folded.ics, but is still refused as written. Both
    // servers must be listening, as one entry holds the other server's port.
    QList<QByteArray> hostileHrefs() const
    {
        return {"/elsewhere/bob/private.ics",
                "/dav/escape.ics",
                "sub/dir/deep.ics",
                "a%00b.ics",
                "...ics",
                ".hidden.ics",
                QByteArray(5000, 'n') + ".ics",
                "../cal2/up.ics",
                "%2e%2e/dotted.ics",
                "/dav/cal/x%2Fy.ics",
                "/dav/cal/sub/../folded.ics",
                elsewhere.url(QStringLiteral("/dav/cal/other.ics")).toEncoded(),
                "https://127.0.0.1/dav/cal/tls.ics"};
    }

    // Does one full sync of a single list. The state file lies beside the folder, not in it, and
    // its path follows from the folder, so a second call with the same folder continues from the
    // first.
    AccountRoundResult runRound(const QString& folder, const QString& list)
    {
        AccountRound round;
        round.accountId = QStringLiteral("alice");
        round.server = server.url(QStringLiteral("/"));
        round.user = QStringLiteral("alice");
        round.password = QStringLiteral("alice-secret");
        round.lists.append({server.url(list), folder, folder + QStringLiteral(".state.json"), QString()});
        AccountRoundResult result;
        QThread* thread = QThread::create([&] { result = runAccountRound(round); });
        thread->start();
        // The servers answer on this thread while the round waits on its own.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 60000); }();
        // A failed check above leaves only the small lambda, so this line is still reached. The
        // thread writes to a local result by reference and must have ended before that is
        // returned.
        thread->wait();
        delete thread;
        return result;
    }

    // Every path the client may ask for: the list and its direct items.
    bool insideTheList(const Request& request) const
    {
        // Decoded fully so that escapes cannot hide anything: x%2Fy.ics becomes x/y.ics and fails
        // the slash test below.
        const QString path = QUrl::fromEncoded(request.target).path(QUrl::FullyDecoded);
        if (path == collection)
            return true;
        const QString name = path.mid(collection.size());
        return path.startsWith(collection) && !name.isEmpty() && !name.contains(u'/') &&
               !name.startsWith(u'.') && !name.contains(QChar(0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A proxy named in the environment could otherwise take the requests meant for these local
        // servers.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        QVERIFY(server.start());
        QVERIFY(elsewhere.start());
        // A success status, so a client that followed a redirect here would report an upload, and
        // the request log would show it.
        elsewhere.answer = [](const Request&) { return Answer{204, {}, {}}; };
    }

    void onlyDirectMembersOfTheListAreTouched()
    {
        // Serves both rounds: the same listing and data each time, and a redirect for each change
        // the second round tries.
        server.answer = [this](const Request& request) {
            QList<QByteArray> hrefs = hostileHrefs();
            hrefs.prepend("/dav/cal/good.ics");
            // Left encoded, so only the list's own address as plainly written gets the listing.
            const QByteArray path = QUrl::fromEncoded(request.target).path(QUrl::FullyEncoded).toUtf8();
            if (request.method == "REPORT" && request.body.contains("calendar-multiget")) {
                // Data for everything it ever listed, asked for or not.
                QByteArray body =
                    "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
                for (const QByteArray& href : hrefs)
                    body += response(href, "<d:getetag>\"1\"</d:getetag><c:calendar-data>" +
                                               todoText("uid-" + QByteArray::number(qHash(href))) +
                                               "</c:calendar-data>");
                return Answer{207, {}, body + "</d:multistatus>"};
            }
            if ((request.method == "REPORT" || request.method == "PROPFIND") && path == "/dav/cal/") {
                // The list names itself first, as a collection without an etag; it must not be
                // taken for an item.
                QByteArray body = "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token>" +
                                  response("/dav/cal/", "<d:resourcetype><d:collection/></d:resourcetype>");
                for (const QByteArray& href : hrefs)
                    body += response(href, "<d:getetag>\"1\"</d:getetag>");
                return Answer{207, {}, body + "</d:multistatus>"};
            }
            // Every change to an item is sent on: into another list, or to another origin.
            if (request.method == "DELETE")
                return Answer{307, {{"Location", "/elsewhere/bob/private.ics"}}, {}};
            // 307 and 308 both tell a client to repeat the same method at the new address.
            // Following them would delete another list's item or send this one, perhaps with the
            // password, to another origin.
            if (request.method == "PUT")
                return Answer{
                    308, {{"Location", elsewhere.url(QStringLiteral("/dav/cal/mine.ics")).toEncoded()}}, {}};
            return Answer{404, {}, {}};
        };
        const QString folder = home.filePath(QStringLiteral("reminders/hostile"));
        QDir().mkpath(folder);
        AccountRoundResult result = runRound(folder, collection);
        QCOMPARE(result.failure, DavFailure::None);
        // Hidden files are included, or a stored .hidden.ics or ...ics would go unnoticed.
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList{QStringLiteral("good.ics")});

        // Every local copy goes, and one is made here: the next round deletes and uploads.
        for (const QString& name : files)
            QVERIFY(QFile::remove(folder + u'/' + name));
        QFile mine(folder + QStringLiteral("/mine.ics"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write(todoText("mine"));
        mine.close();
        result = runRound(folder, collection);
        // A refused change is reported against its item and does not fail the round.
        QCOMPARE(result.failure, DavFailure::None);
        QCOMPARE(result.lists.value(0).removedOnServer, 0);
        QCOMPARE(result.lists.value(0).uploaded, 0);
        QCOMPARE(result.lists.value(0).itemProblems.size(), 2); // both redirects, refused

        QStringList outside;
        // The log still holds both rounds, so the downloads of the first are checked along with
        // the changes of the second. Targets are cut to 100 bytes because one hostile name is 5000
        // long.
        for (const Request& request : std::as_const(server.requests))
            if (!insideTheList(request))
                outside.append(QString::fromUtf8(request.method + ' ' + request.target.left(100)));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        // The server never asks for credentials with a 401, so this holds only if the client sends
        // them unprompted every time.
        QVERIFY(std::all_of(server.requests.cbegin(), server.requests.cend(),
                            [](const Request& request) { return request.signedIn; }));
        QCOMPARE(elsewhere.requests.size(), 0);
        // The one DELETE is for good.ics: it was not repeated after the redirect, and no refused
        // name was ever recorded as an item to delete.
        QCOMPARE(std::count_if(server.requests.cbegin(), server.requests.cend(),
                               [](const Request& request) { return request.method == "DELETE"; }),
                 1);
    }

    void anItemHoldingANulIsSkippedAndTheRestKept()
    {
        const QString list = QStringLiteral("/dav/nul/");
        server.requests.clear();
        server.answer = [](const Request& request) {
            if (request.method == "REPORT" && request.body.contains("calendar-multiget")) {
                // Exactly what was asked for; the third item holds a NUL no XML document can carry.
                QByteArray body =
                    "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
                // Matches the capital D prefix the client writes in its requests. Should that
                // spelling change, nothing matches here and the count at the end of this test
                // fails to see any href.
                static const QRegularExpression asked(QStringLiteral("<D:href>([^<]+)</D:href>"));
                for (auto it = asked.globalMatch(QString::fromUtf8(request.body)); it.hasNext();) {
                    const QByteArray href = it.next().captured(1).toUtf8();
                    // Takes the uid from the file name: /dav/nul/n1.ics gives n1.ics, and dropping
                    // four characters leaves n1.
                    QByteArray text = todoText(href.mid(href.lastIndexOf('/') + 1).chopped(4));
                    // The length is given explicitly because the array would otherwise end at the
                    // NUL.
                    if (href.endsWith("/n3.ics"))
                        text.replace("SUMMARY:", QByteArray("SUMMARY:a\0b", 12));
                    body += response(href, "<d:getetag>\"1\"</d:getetag><c:calendar-data>" + text +
                                               "</c:calendar-data>");
                }
                return Answer{207, {}, body + "</d:multistatus>"};
            }
            if (request.method == "REPORT" || request.method == "PROPFIND") {
                QByteArray body = "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token>";
                for (int i = 1; i <= 5; ++i)
                    body += response("/dav/nul/n" + QByteArray::number(i) + ".ics",
                                     "<d:getetag>\"1\"</d:getetag>");
                return Answer{207, {}, body + "</d:multistatus>"};
            }
            return Answer{404, {}, {}};
        };
        const QString folder = home.filePath(QStringLiteral("reminders/nul"));
        QDir().mkpath(folder);
        AccountRoundResult result = runRound(folder, list);
        // The NUL makes the whole answer malformed, not just the part for n3, yet the round must
        // succeed and the other four items must reach the disk.
        QCOMPARE(result.failure, DavFailure::None);
        const QStringList kept = {QStringLiteral("n1.ics"), QStringLiteral("n2.ics"),
                                  QStringLiteral("n4.ics"), QStringLiteral("n5.ics")};
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files), kept);
        QCOMPARE(result.lists.value(0).itemProblems,
                 QStringList{QStringLiteral("/dav/nul/n3.ics: unreadable answer")});

        // The next round asks for that one item alone, and says so again.
        server.requests.clear();
        // The sync token and the etags are unchanged, so the four stored items need no second
        // download.
        result = runRound(folder, list);
        QCOMPARE(result.lists.value(0).itemProblems,
                 QStringList{QStringLiteral("/dav/nul/n3.ics: unreadable answer")});
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files), kept);
        for (const Request& request : std::as_const(server.requests))
            if (request.body.contains("calendar-multiget"))
                QCOMPARE(request.body.count("<D:href>"), 1);
    }

    void answersTooLargeAreDropped_data()
    {
        QTest::addColumn<QByteArray>("length"); // what the server announces, if anything
        // 10 GiB, past what 32 bits can hold and far over the limit set below.
        QTest::newRow("announced") << QByteArray("10737418240");
        // With no length announced the body lasts until the connection closes, so only counting
        // the received bytes can stop it.
        QTest::newRow("endless") << QByteArray();
    }

    void answersTooLargeAreDropped()
    {
        QFETCH(QByteArray, length);
        server.answer = [length](const Request&) {
            Answer answer{207, {{"Content-Type", "application/xml"}, {"Connection", "close"}}, {}, {}};
            if (!length.isEmpty())
                answer.headers.append({"Content-Length", length});
            answer.stream = [](QTcpSocket* socket) {
                socket->write("<d:multistatus xmlns:d=\"DAV:\">");
                // Each chunk is a little over 64 KiB, so the sixteenth takes the body past the 1
                // MiB limit.
                keepWriting(socket, 0,
                            "<d:response><d:href>/dav/cal/x.ics</d:href></d:response>" +
                                QByteArray(64 * 1024, ' '));
            };
            return answer;
        };
        DavClient client(server.url(QStringLiteral("/")), QStringLiteral("alice"),
                         QStringLiteral("alice-secret"));
        client.setMaxReplyBytes(1024 * 1024);
        // Sent from the thread the server lives on, so this works only if send lets events run
        // while it waits.
        const DavReply reply = client.send("PROPFIND", server.url(collection), QByteArray(), {}, 1);
        QCOMPARE(reply.failure, DavFailure::Protocol);
        QVERIFY(reply.tooLarge);
        QCOMPARE(reply.detail, QStringLiteral("an answer larger than 1 MB"));
        // What had arrived before the limit must not be handed on as if it were an answer.
        QVERIFY(reply.body.isEmpty());
    }

    void aServerThatTricklesMeetsTheDeadline()
    {
        server.answer = [](const Request&) {
            // At one byte every 200 ms the announced 100000 bytes would take 20000 seconds.
            Answer answer{207, {{"Content-Type", "application/xml"}, {"Content-Length", "100000"}}, {}, {}};
            answer.stream = [](QTcpSocket* socket) { keepWriting(socket, 200, " "); };
            return answer;
        };
        DavClient client(server.url(QStringLiteral("/")), QStringLiteral("alice"),
                         QStringLiteral("alice-secret"));
        client.setTimeoutMs(1000); // each byte comes well within it
        // Counts for the whole exchange, unlike the timeout above, which the steady bytes keep
        // from expiring; only about 15 of them arrive in these 3 seconds.
        client.setDeadlineMs(3000);
        QElapsedTimer clock;
        clock.start();
        const DavReply reply = client.send("PROPFIND", server.url(collection), QByteArray(), {}, 1);
        QCOMPARE(reply.failure, DavFailure::Unreachable);
        QCOMPARE(reply.detail, QStringLiteral("no complete answer within 3 s"));
        // Leaves a slow machine room beyond the 3 seconds, yet still catches a client that goes on
        // reading.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    }
};

// Needs no display but still provides the event handling the sockets and timers rely on. The moc
// include has to follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
