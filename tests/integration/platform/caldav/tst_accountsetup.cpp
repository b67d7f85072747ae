/*
 * Drives the accounts section of the panel with a real CalDavSync, a real keyring and a Radicale
 * server, with a proxy between them that holds back the answers. services() joins the section to
 * the sync object, so add() and cancel() in the section end up in setUpAccount() and
 * cancelAccountSetUp(). The keyring and the server live for the whole run, while init() and
 * cleanup() make and drop the proxy, the accounts, the passwords and the sync object around each
 * test. The tests then act while an answer is still held, and check what was kept after it
 * arrives.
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

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString alice = QStringLiteral("alice");
const QString alicePassword = QStringLiteral("alice-secret-1");

// A server that answers slowly: every connection goes through to Radicale, and what Radicale
// sends back is held until a few seconds after the connection was made.
class SlowProxy : public QObject
{
public:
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
        // One newConnection signal can stand for several waiting connections, so all of them are
        // taken.
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // The upstream socket is a child of the client socket and goes with it. The buffer and
            // the flag have no parent: the lambdas below share them, and the destroyed handler
            // frees them once the client socket goes.
            auto* upstream = new QTcpSocket(client);
            auto* held = new QByteArray;
            auto* open = new bool(false);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
            connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            // Sends on what the client has already delivered, and is still unread, by the time the
            // upstream connection is up.
            connect(upstream, &QTcpSocket::connected, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            // Only bytes pass through here, so the TLS session is between the app and Radicale
            // itself, and Radicale's certificate is the one the app checks. The handshake is held
            // back like any other answer, and counts as one for answered().
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, held, open] {
                if (*open) {
                    m_answered = true;
                    client->write(upstream->readAll());
                } else {
                    held->append(upstream->readAll());
                }
            });
            // The time runs from the connection, not from the request: with 5000 ms, an answer
            // that is there after 1 second leaves at 5 seconds, and one that comes at 6 seconds
            // goes straight through. With the client as context, the timer does not fire once the
            // client is gone, when the buffer is freed too.
            QTimer::singleShot(m_holdMs, client, [this, client, held, open] {
                *open = true;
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
    // The order of these members matters: preferences is built from defaults, and l10n from
    // preferences.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en")}, QStringLiteral("en_US")};
    std::unique_ptr<SlowProxy> proxy;
    std::unique_ptr<CalDavAccounts> accounts;
    std::unique_ptr<AccountKeyring> passwords;
    std::unique_ptr<CalDavSync> sync;

    // The functions capture this and look up accounts and sync when they are called, so a section
    // must not call them after cleanup() has dropped those objects.
    PanelServices services()
    {
        PanelServices services;
        services.caldavAccounts = [this] {
            QList<CaldavAccountRow> rows;
            for (const CalDavAccount& account : accounts->accounts())
                rows.append({account.id, account.label(), account.signInFailed});
            return rows;
        };
        services.addCaldavAccount = [this](const QString& address, const QString& user,
                                           const QString& password,
                                           std::function<void(const QString&)> done) {
            sync->setUpAccount(address, user, password, std::move(done));
        };
        services.cancelCaldavAccount = [this] { sync->cancelAccountSetUp(); };
        return services;
    }

    QString slowAddress() const { return QStringLiteral("https://127.0.0.1:%1/").arg(proxy->port()); }

    QString storedPassword()
    {
        QString stored;
        bool done = false;
        // The id is worked out from the address and the user, so it must be the same slow address
        // that the account was added with.
        passwords->read(CalDavAccounts::accountId(QUrl(slowAddress()), alice),
                        [&](const QString& password, const QString&) {
                            stored = password;
                            done = true;
                        });
        // Empty when the keyring did not answer in time, which the caller's comparison reports.
        if (!QTest::qWaitFor([&done] { return done; }, 10000))
            return QString();
        return stored;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done before anything uses the network, so that no proxy from the environment comes
        // between the test and the loopback server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        // Comes before any AccountKeyring is made, because start() sets the session bus address
        // for this process.
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        server.addUser(alice, alicePassword);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.makeCalendar(QStringLiteral("/alice/tasks/"), QStringLiteral("Tasks"),
                                    {QStringLiteral("VTODO")}, alice, alicePassword));
    }

    void init()
    {
        // A new proxy for each test starts with answered() false and listens on a free port of its
        // own.
        proxy = std::make_unique<SlowProxy>(static_cast<quint16>(server.root().port()), 5000);
        QVERIFY(proxy->listen());
        accounts = std::make_unique<CalDavAccounts>(home.filePath(QStringLiteral("accounts.json")),
                                                    home.filePath(QStringLiteral("reminders")));
        passwords = std::make_unique<AccountKeyring>();
        sync =
            std::make_unique<CalDavSync>(*accounts, *passwords, l10n, home.filePath(QStringLiteral("state")));
        sync->setExtraCaCertificates(server.certificates());
    }

    void cleanup()
    {
        // The sync object is built on the accounts and the passwords, so it goes before them.
        sync.reset();
        passwords.reset();
        accounts.reset();
        proxy.reset();
        // The home folder outlives the test, and accounts left in this file would be there for the
        // next one.
        QFile::remove(home.filePath(QStringLiteral("accounts.json")));
    }

    void thePanelClosesWhileTheServerIsSlow()
    {
        auto* section = new AccountsSection(l10n, services());
        const QPointer<AccountsSection> watched(section);
        section->openForm();
        section->add(slowAddress(), alice, alicePassword);
        QVERIFY(section->busy());
        QCOMPARE(section->progress(), QStringLiteral("Signing in to %1…").arg(slowAddress()));
        // The panel's thread runs on while the server has not answered: a click elsewhere closes
        // the panel, and the section with it.
        QTest::qWait(300);
        // 300 ms is far below the 5000 ms hold, so the section is deleted below with the sign-in
        // still under way.
        QVERIFY(!proxy->answered());
        delete section;
        QVERIFY(!watched);
        // The account is still added once the server answers, and nothing touches the section.
        QTRY_VERIFY_WITH_TIMEOUT(accounts->accounts().size() == 1, 30000);
        QCOMPARE(accounts->accounts().first().lists.size(), 1);
        QCOMPARE(storedPassword(), alicePassword);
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
        // Waiting for the answer gives the canceled sign-in its chance to go wrong: checked any
        // earlier, the empty account list would prove nothing. The further second leaves time for
        // the answer to be handled.
        QTRY_VERIFY_WITH_TIMEOUT(proxy->answered(), 30000);
        QTest::qWait(1000);
        QVERIFY(accounts->accounts().isEmpty());
        QVERIFY(section.problem().isEmpty());
        // The form can be sent again, and then the account is added.
        section.add(server.root().toString(), alice, alicePassword);
        // This time the address is Radicale's own, so no answer is held.
        QTRY_VERIFY_WITH_TIMEOUT(!section.busy(), 30000);
        QCOMPARE(section.problem(), QString());
        QCOMPARE(accounts->accounts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAccountSetup)
#include "tst_accountsetup.moc"
