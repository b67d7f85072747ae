/*
 * Drives the accounts section of the panel against a real Radicale and a real keyring daemon, with
 * the account store, the keyring client and the sync engine built afresh for each test. The
 * section reaches them only through the callbacks made in services(). SlowProxy sits in front of
 * Radicale where a test needs time to act before the answer comes, and other tests go to the
 * server directly. The server and the home folder are shared by all tests, so what one leaves
 * there is seen by the next.
 */
#include "accountkeyring.h"
#include "accountssection.h"
#include "caldavaccounts.h"
#include "caldavsync.h"
#include "keyringdaemon.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "radicaleserver.h"
#include "store/preferences.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

const QString alice = QStringLiteral("alice");
const QString alicePassword = QStringLiteral("alice-secret-1");

// A server that answers slowly: every connection goes through to Radicale, and what Radicale
// sends back is held until a few seconds after the connection was made.
class SlowProxy : public QObject
{
public:
    // The hold counts from the moment a connection is accepted, not from a request, so a later
    // request on the same connection is answered without delay.
    SlowProxy(quint16 upstream, int holdMs) : m_upstream(upstream), m_holdMs(holdMs)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &SlowProxy::accept);
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    // Whether any answer has gone back to the app yet.
    bool answered() const { return m_answered; }

private:
    void accept()
    {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            // On the heap because the handlers below share them after accept() has returned. They
            // are freed when the client socket is destroyed.
            auto* held = new QByteArray;
            auto* open = new bool(false);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
            connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            // Takes up whatever the client socket already holds once there is a connection to
            // write it to.
            connect(upstream, &QTcpSocket::connected, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, held, open] {
                if (*open) {
                    m_answered = true;
                    client->write(upstream->readAll());
                } else {
                    held->append(upstream->readAll());
                }
            });
            // The client is the timer's context, so a client that leaves before the hold is over
            // takes the timer with it, and the freed buffers are not touched.
            QTimer::singleShot(m_holdMs, client, [this, client, held, open] {
                *open = true;
                // Opening the gate with nothing held is no answer yet; then the first chunk from
                // upstream sets the flag.
                if (!held->isEmpty())
                    m_answered = true;
                client->write(*held);
                held->clear();
            });
            connect(client, &QObject::destroyed, [held, open] {
                delete held;
                delete open;
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        }
    }

    QTcpServer m_server;
    quint16 m_upstream;
    int m_holdMs;
    bool m_answered = false;
};

} // namespace

// Adding an account from the panel against a server that takes five seconds to answer: the
// panel's thread never waits for it, the panel can close meanwhile, and Cancel means nothing is
// kept.
class TestAccountSetup : public QObject
{
    Q_OBJECT

    KeyringDaemon keyring;
    RadicaleServer server;
    QTemporaryDir home;
    MemoryDefaults defaults;
    // The order of these members matters: defaults has to exist before preferences, and
    // preferences before l10n, since each is handed to the next.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en")}, QStringLiteral("en_US")};
    // Made in init() and dropped in cleanup(), so they are null outside a test.
    std::unique_ptr<SlowProxy> proxy;
    std::unique_ptr<CalDavAccounts> accounts;
    std::unique_ptr<AccountKeyring> passwords;
    std::unique_ptr<CalDavSync> sync;

    // Stands in for the wiring of the app. The callbacks look up accounts and sync when they are
    // called, so a section made with them must not call them after cleanup() has reset those.
    PanelServices services()
    {
        PanelServices services;
        services.caldavAccounts = [this] {
            QList<CaldavAccountRow> rows;
            for (const CalDavAccount& account : accounts->accounts()) {
                CaldavAccountRow row{
                    account.id, account.label(), account.signInFailed, account.server.host(), {}, {}};
                // The two lists run in parallel: the name and the address at the same index belong
                // to the same list.
                for (const CalDavList& list : sync->goneLists(account.id)) {
                    row.goneLists.append(list.name);
                    row.goneListUrls.append(list.url.toString());
                }
                rows.append(row);
            }
            return rows;
        };
        services.addCaldavAccount = [this](const QString& address, const QString& user,
                                           const QString& password, bool trustRedirect,
                                           std::function<void(const QString&, const QString&)> done) {
            // An account without a redirect gives an empty address, which becomes an empty string
            // for the section.
            sync->setUpAccount(address, user, password, trustRedirect,
                               [done = std::move(done)](const QString& error, const QUrl& redirect) {
                                   done(error, redirect.toDisplayString());
                               });
        };
        services.recreateCaldavList = [this](const QString& accountId, const QString& listUrl,
                                             std::function<void(const QString&)> done) {
            sync->recreateList(accountId, QUrl(listUrl), std::move(done));
        };
        // The connection is tied to the context object, so it ends when that object is deleted and
        // the callback cannot reach a section that is gone.
        services.watchCaldavAccounts = [this](QObject* context, std::function<void()> changed) {
            QObject::connect(sync.get(), &CalDavSync::goneListsChanged, context, std::move(changed));
        };
        services.cancelCaldavAccount = [this] { sync->cancelAccountSetUp(); };
        return services;
    }

    // It is https although the proxy knows nothing of TLS: it passes the bytes through untouched,
    // and the handshake is with Radicale itself.
    QString slowAddress() const { return QStringLiteral("https://127.0.0.1:%1/").arg(proxy->port()); }

    // The keyring's answer for the slow server's account; nullopt when it gives none.
    std::optional<QString> storedPassword()
    {
        // Stays nullopt until the callback runs. An error is stored as an empty string, which ends
        // the wait as well but does not equal the password.
        std::optional<QString> stored;
        passwords->read(CalDavAccounts::accountId(QUrl(slowAddress()), alice),
                        [&](const QString& password, const QString& error) {
                            stored = error.isEmpty() ? password : QString();
                        });
        QDeadlineTimer deadline(10000);
        // qWait runs the event loop, which the keyring's answer needs in order to arrive.
        while (!stored && !deadline.hasExpired())
            QTest::qWait(50);
        return stored;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A proxy set in the caller's environment could take the requests meant for 127.0.0.1.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        server.addUser(alice, alicePassword);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The only list on the server until the last test adds another. The first test counts on
        // finding exactly one.
        QVERIFY(server.makeCalendar(QStringLiteral("/alice/tasks/"), QStringLiteral("Tasks"),
                                    {QStringLiteral("VTODO")}, alice, alicePassword));
    }

    void init()
    {
        // A new proxy for each test, so answered() begins as false. Five seconds leave room to act
        // before the first answer.
        proxy = std::make_unique<SlowProxy>(static_cast<quint16>(server.root().port()), 5000);
        QVERIFY(proxy->listen());
        accounts = std::make_unique<CalDavAccounts>(home.filePath(QStringLiteral("accounts.json")),
                                                    home.filePath(QStringLiteral("reminders")));
        passwords = std::make_unique<AccountKeyring>();
        sync =
            std::make_unique<CalDavSync>(*accounts, *passwords, l10n, home.filePath(QStringLiteral("state")));
        // The certificate is made for this run and no system store knows it, so without this the
        // TLS sign-in would fail.
        sync->setExtraCaCertificates(server.certificates());
    }

    void cleanup()
    {
        // A round an added account started asks the keyring; its answer must not come to a
        // keyring already gone (libsecret would call back into the deleted job).
        QTRY_VERIFY_WITH_TIMEOUT(!sync->running(), 60000);
        // The sync engine was built on the other two, so it goes first.
        sync.reset();
        passwords.reset();
        accounts.reset();
        proxy.reset();
        // The home folder outlives the test. Without this the next one would begin with the
        // account added here.
        QFile::remove(home.filePath(QStringLiteral("accounts.json")));
    }

    void thePanelClosesWhileTheServerIsSlow()
    {
        // On the heap so that the test can delete it in the middle of the sign-in.
        auto* section = new AccountsSection(l10n, services());
        const QPointer<AccountsSection> watched(section);
        section->openForm();
        section->add(slowAddress(), alice, alicePassword);
        QVERIFY(section->busy());
        QCOMPARE(section->progress(), QStringLiteral("Signing in to %1…").arg(slowAddress()));
        // The panel's thread runs on while the server has not answered: a click elsewhere closes
        // the panel, and the section with it.
        QTest::qWait(300);
        // 300 ms is far inside the hold of 5000 ms, so the section is deleted while the sign-in is
        // still waiting.
        QVERIFY(!proxy->answered());
        delete section;
        QVERIFY(!watched);
        // The account is still added once the server answers, and nothing touches the section.
        QTRY_VERIFY_WITH_TIMEOUT(accounts->accounts().size() == 1, 30000);
        QCOMPARE(accounts->accounts().first().lists.size(), 1);
        // The account's id is made from the address that was typed, here the proxy's, so the
        // password is looked up under that one.
        QCOMPARE(storedPassword(), std::optional<QString>(alicePassword));
    }

    void cancelKeepsNothing()
    {
        AccountsSection section(l10n, services());
        section.openForm();
        section.add(slowAddress(), alice, alicePassword);
        QVERIFY(section.busy());
        section.cancel();
        QVERIFY(!section.busy());
        QVERIFY(section.formOpen());
        // Checking the accounts straight after cancel() would prove little, as no answer could
        // have added one yet. The held answer is let out first, and the app gets another second to
        // act on it.
        QTRY_VERIFY_WITH_TIMEOUT(proxy->answered(), 30000);
        QTest::qWait(1000);
        QVERIFY(accounts->accounts().isEmpty());
        QVERIFY(section.problem().isEmpty());
        // The form can be sent again, and then the account is added.
        section.add(server.root().toString(), alice, alicePassword);
        // This second sign-in goes to Radicale directly and so has no hold to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(!section.busy(), 30000);
        QCOMPARE(section.problem(), QString());
        QCOMPARE(accounts->accounts().size(), 1);
    }

    // A server whose /.well-known/caldav sends the sign-in to another origin (Radicale on its own
    // port): the section says where, and signs in there once the user presses the button.
    void aSignInSentElsewhereIsFollowedWhenTheUserSaysSo()
    {
        QTcpServer redirector;
        QVERIFY(redirector.listen(QHostAddress::LocalHost));
        // The same answer for whatever is asked. The empty body and the closed connection tell the
        // client that it is complete.
        const QByteArray moved = "HTTP/1.1 301 Moved Permanently\r\nLocation: " + server.root().toEncoded() +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        connect(&redirector, &QTcpServer::newConnection, &redirector, [&redirector, moved] {
            while (QTcpSocket* socket = redirector.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, moved] {
                    // The request is not parsed: its first bytes are enough to send the answer.
                    if (socket->readAll().size() > 0) {
                        socket->write(moved);
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const QString typed = QStringLiteral("http://127.0.0.1:%1/").arg(redirector.serverPort());

        AccountsSection section(l10n, services());
        section.openForm();
        section.add(typed, alice, alicePassword);
        QTRY_VERIFY_WITH_TIMEOUT(!section.busy(), 30000);
        QVERIFY2(section.problem().contains(server.root().toDisplayString()), qPrintable(section.problem()));
        QCOMPARE(section.redirect(), server.root().toDisplayString());
        QCOMPARE(section.redirectLabel(),
                 QStringLiteral("Sign in at %1").arg(server.root().toDisplayString()));
        // Until the user agrees, the redirect leaves no account behind.
        QVERIFY(accounts->accounts().isEmpty());

        section.signInThere(alice, alicePassword);
        QVERIFY(section.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!section.busy(), 30000);
        QCOMPARE(section.problem(), QString());
        QVERIFY(section.redirect().isEmpty());
        QCOMPARE(accounts->accounts().size(), 1);
        // The port tells the two servers apart, as both are on 127.0.0.1. The account must be kept
        // under the server that signed the user in, not under the address typed.
        QCOMPARE(accounts->accounts().first().server.port(), server.root().port());
    }

    // A list deleted on the server: the section offers to make it again, and the to-dos kept on
    // this computer go up to it.
    void aListDeletedOnTheServerIsOfferedToBeMadeAgain()
    {
        const QString shopping = QStringLiteral("/alice/shopping/");
        QVERIFY(server.makeCalendar(shopping, QStringLiteral("Shopping"), {QStringLiteral("VTODO")}, alice,
                                    alicePassword));
        AccountsSection section(l10n, services());
        section.openForm();
        section.add(server.root().toString(), alice, alicePassword);
        QTRY_VERIFY_WITH_TIMEOUT(!section.busy(), 30000);
        QCOMPARE(section.problem(), QString());
        // A copy taken now. With no account it is a default one without lists, and the check on
        // the search below fails.
        const CalDavAccount account = accounts->accounts().value(0);
        const auto list = std::find_if(account.lists.cbegin(), account.lists.cend(),
                                       [&](const CalDavList& known) { return known.url.path() == shopping; });
        QVERIFY(list != account.lists.cend());
        const QString folder = accounts->remindersRoot() + u'/' + list->folder;
        QVERIFY(QDir().mkpath(folder));
        // The to-do is written straight into the list's folder, as if it had been made on this
        // computer, and the next round has to find it and send it up.
        QFile milk(folder + QStringLiteral("/milk.ics"));
        QVERIFY(milk.open(QIODevice::WriteOnly));
        milk.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:milk\r\n"
                   "DTSTAMP:20260101T000000Z\r\nSUMMARY:Milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        milk.close();
        QSignalSpy rounds(sync.get(), &CalDavSync::roundFinished);
        // A round of its own, begun after what came before: the one the added account started
        // is over first.
        const auto round = [&] {
            // syncNow() is called only once the engine is idle, so the roundFinished waited for
            // belongs to this round and not to one already under way.
            const QDeadlineTimer idle(30000);
            while (sync->running() && !idle.hasExpired())
                QTest::qWait(20);
            rounds.clear();
            sync->syncNow();
            return rounds.wait(30000);
        };
        QVERIFY(round());
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(server.collectionFolder(shopping)).entryList({QStringLiteral("*.ics")}).size(), 1, 10000);

        // Another client deletes the list; the next round finds it gone.
        QCOMPARE(server.request("DELETE", shopping, alice, alicePassword).status, 200);
        QVERIFY(round());
        QCOMPARE(section.goneLists(),
                 QStringList{QStringLiteral(
                     "The list Shopping was deleted on 127.0.0.1; its to-dos stay on this computer.")});
        QVERIFY(QFileInfo::exists(milk.fileName()));

        // Made again: the to-do kept here goes up to it.
        section.recreate(0);
        // Index 0 is the one entry that goneLists() has just shown.
        QVERIFY(section.recreating());
        QTRY_VERIFY_WITH_TIMEOUT(!section.recreating(), 30000);
        QCOMPARE(section.listsProblem(), QString());
        QVERIFY(section.goneLists().isEmpty());
        // The server's copy went with the deleted collection, so an item found here can only have
        // come from milk.ics on this computer.
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(server.collectionFolder(shopping)).entryList({QStringLiteral("*.ics")}).size(), 1, 30000);
        QVERIFY(QFileInfo::exists(milk.fileName()));
    }
};

// Needs an event loop but no display, as the section is driven through its methods.
QTEST_GUILESS_MAIN(TestAccountSetup)
#include "tst_accountsetup.moc"
