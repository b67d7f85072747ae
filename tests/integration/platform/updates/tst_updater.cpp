/*
 * Exercises the updater end to end: real HTTPS requests go to a local Python server, and a mock
 * file manager listens on a private D-Bus session bus. main() starts that bus and sets its address
 * before the application exists, then initTestCase() makes the certificates, the server, the mock,
 * two signing keys and the payload that the tests share. A test writes a feed and a download below
 * the server's root, builds an Updater for that feed and follows its phase, texts, window and
 * files. Small marker files beside a served path make the server redirect, stall, cut off or fail.
 * The request lines the server prints let tests count what was really fetched.
 */
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "reminderupdates.h"
#include "store/preferences.h"
#include "testsigningkey.h"
#include "updater.h"
#include "updatessection.h"
#include "updatewindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>

namespace {

// The version each updater is told it runs. Expected texts and the data rows spell out 1.4.0 and
// its neighbours, so a change here has to be made there too.
const QString currentVersion = QStringLiteral("1.4.0");
// Serves as both the bus name and the interface name of the mock file manager.
const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

QString python()
{
    // Debian's own interpreter: the one that has dbusmock.
    const QString system =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // A bare name makes QProcess search PATH, so on other systems dbusmock must be importable by
    // whichever python3 comes first there.
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

// Runs one openssl command inside the folder, which is why callers can pass bare file names such
// as ca.key. A failed start, a run of more than 30 seconds and a nonzero exit code all give false,
// with openssl's own error output in the log.
bool runOpenssl(const QStringList& arguments, const QString& folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (openssl.waitForFinished(30000) && openssl.exitCode() == 0)
        return true;
    qWarning("openssl %s: %s", qPrintable(arguments.join(u' ')), openssl.readAllStandardError().constData());
    return false;
}

QStringList everythingIn(const QString& folder)
{
    // Hidden entries count as well, so a partial file left under a dot name would still fail a
    // comparison with the empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Peers end with the test even when it is killed.
void endWithTheTest(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so it has to be set before start() and
    // may do no more than async-signal-safe work. The death signal setting survives the exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks with SIGTERM first and kills after 5 seconds. The last wait collects a killed process, so
// the QProcess is not destroyed while its child still runs; for a process that has already ended
// it returns at once.
void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// A session bus of the test's own, started before the application so nothing reaches the caller's.
QByteArray startPrivateBus(QProcess& bus)
{
    // Must come before start(), as the modifier applies to the child being launched.
    endWithTheTest(bus);
    // With --nofork the daemon stays this QProcess's own child, so stop() and the death signal
    // reach it. Descriptor 1 is standard output, where the address is read below.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Both waits work without an event loop, which matters because no application object exists
    // yet. An empty result means failure, and main() gives up on it.
    if (!bus.waitForStarted() || !bus.waitForReadyRead(20000))
        return {};
    // The trailing newline has to go, since the value is put into an environment variable as it
    // is.
    return bus.readLine().trimmed();
}

} // namespace

// One object serves the whole run: server, keys, payload and clock are shared by the tests, while
// the download folder is new for each test and data row. Tests stay apart by publishing under site
// names of their own.
class UpdaterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these four by name: the TestCase pair runs once around the whole run, init()
    // and cleanup() around each test function and each of its data rows. A slot ending in _data
    // fills the rows of the test it is named after, and runs after initTestCase(), so it may use
    // the keys and the port.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void offersANewerVersionAndKeepsItOnceVerified();
    void followsRedirectsThatStayOnHttps();
    void doesNotOfferAVersionThatIsNotNewer_data();
    void doesNotOfferAVersionThatIsNotNewer();
    void rejectsTheFeed_data();
    void rejectsTheFeed();
    void rejectsTheDownload_data();
    void rejectsTheDownload();
    void closingTheWindowStopsTheDownload();
    void quietCheckSpeaksOnlyForANewerVersion_data();
    void quietCheckSpeaksOnlyForANewerVersion();
    void refusesAnOlderFeedPlayedBack();
    void aSlowFeedDoesNotHoldUpLaterChecks();
    void checksAgainOnceADay();
    void askingDuringAQuietCheckShowsItsOutcome();
    void pressingCheckTwiceMakesOneUpdater();

private:
    // The path has no leading slash. Passing http gives the same host and port with the scheme the
    // updater has to refuse.
    QUrl url(const QString& path, const QString& scheme = QStringLiteral("https")) const;
    // Writes a file below the server's root. Beside plain content, tests write markers named after
    // a served path plus .redirect, .trickle, .cut or .endless500, which change how the server
    // answers that path.
    void put(const QString& path, const QByteArray& bytes) const;
    // Gives the feed's JSON before it is signed, so a test can sign it with either key, alter it
    // or serve it unsigned.
    QByteArray feedBody(const QString& version, const QUrl& download, qint64 size,
                        const QByteArray& signature,
                        const QString& published = QStringLiteral("2026-05-03T10:00:00Z")) const;
    // A release of this test's payload at site/name, announced by a feed at site/feed; returns the feed's
    // address.
    QUrl publish(const QString& site, const QString& version, const QByteArray& payload);
    // The download folder, the first check delay and the window factory are overwritten here;
    // other options, such as deadlines, pass through from the caller.
    std::unique_ptr<Updater> makeUpdater(const QUrl& feed, const QByteArray& key,
                                         UpdaterOptions options = {});
    // Counts the requests for exactly this path since the server started, so a test that expects
    // an absolute number needs a path no other test fetches.
    int requestsFor(const QString& path) const;
    bool fileManagerShowed(const QString& uri) const;
    QString siteName() const;

    // Holds the certificates, the served site, the file manager's log and the signing keys'
    // folder, and is removed with this object.
    QTemporaryDir m_dir;
    QString m_root;
    QProcess m_server;
    // Lines the server printed. The first is its port, which initTestCase() takes out; after that
    // the list holds request lines such as "GET /site/feed".
    QStringList m_requests;
    // Zero until the server has reported its port, so url() is of no use before that.
    int m_port = 0;
    QProcess m_fileManager;
    QString m_fileManagerLog;
    std::unique_ptr<TestSigningKey> m_key;
    std::unique_ptr<TestSigningKey> m_otherKey;
    // Replaced in init() and removed in cleanup(), so a file found here came from the current test
    // or data row.
    std::unique_ptr<QTemporaryDir> m_downloads;
    // The bytes served as a release: 20,000 numbered lines, each with 32 fixed bytes, plus 88,890
    // digits in all, which makes 728,890 bytes.
    QByteArray m_payload;

    // This member and the next two are built from one another, so their order of declaration must
    // stay: defaults, then preferences, then texts.
    MemoryDefaults m_defaults;
    Preferences m_preferences{m_defaults};
    // The language is pinned to en-US because the tests compare messages word for word.
    L10n m_l10n{m_preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US")};
    // Moves when a test advances it, which lets a day pass at once. It is not set back between
    // tests.
    ManualClock m_clock;
};

// Sets up the shared peers in order of need: certificates before the server that loads them, the
// port before any url(), the mock's bus name before calls to it. A failed check here makes Qt Test
// skip the tests.
void UpdaterTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString tls = m_dir.filePath(QStringLiteral("tls"));
    m_root = m_dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(tls) && QDir().mkpath(m_root));

    // A certificate authority of the test's own: only this process trusts it.
    const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
    // A self-signed certificate with an unencrypted key, so openssl asks for no passphrase. Two
    // days of validity outlast any run.
    QVERIFY(runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"), ec, QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                        QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=Brisvale updater test CA")},
                       tls));
    // The server gets a key of its own and a signing request, which the authority above turns into
    // a certificate further down.
    QVERIFY(runOpenssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"), ec, QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                        QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                       tls));
    QFile extensions(QDir(tls).filePath(QStringLiteral("server.ext")));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    // Flushes the text to disk; openssl reads the file by name in the next step.
    extensions.close();
    QVERIFY(runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                        QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                       tls));
    // The default configuration applies to TLS connections made afterwards in this process, so it
    // has to be in place before the first updater connects. The system's own authorities stay in
    // it.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(QDir(tls).filePath(QStringLiteral("ca.crt")));
    QSslConfiguration::setDefaultConfiguration(trusting);

    // Connected before the server starts so that no output is missed. canReadLine() leaves a
    // half-arrived line in the buffer until the rest comes.
    connect(&m_server, &QProcess::readyReadStandardOutput, this, [this] {
        while (m_server.canReadLine())
            m_requests.append(QString::fromUtf8(m_server.readLine()).trimmed());
    });
    // Server errors go straight to the test's output, while standard output stays readable for the
    // port and the request lines.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTheTest(m_server);
    m_server.start(python(), {QStringLiteral(UPDATES_SERVER_SCRIPT), QStringLiteral("--root"), m_root,
                              QStringLiteral("--cert"), QDir(tls).filePath(QStringLiteral("server.crt")),
                              QStringLiteral("--key"), QDir(tls).filePath(QStringLiteral("server.key"))});
    QVERIFY(m_server.waitForStarted());
    // Spins the event loop until the port line arrives. The server was started with a root and
    // certificates but no port, so its own report is the way to learn it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_requests.isEmpty(), 20000);
    // Taking the line out leaves nothing but requests in the list. Text that is no number converts
    // to 0 and fails the next check.
    m_port = m_requests.takeFirst().toInt();
    QVERIFY(m_port > 0);

    // A file manager on the private bus that records what it is asked to show.
    m_fileManagerLog = m_dir.filePath(QStringLiteral("filemanager.log"));
    m_fileManager.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_fileManager);
    // After the log file come the bus name, the object path and the interface of the mock.
    m_fileManager.start(python(), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-l"),
                                   m_fileManagerLog, fileManagerName, fileManagerPath, fileManagerName});
    QVERIFY(m_fileManager.waitForStarted());
    // The first use of the session bus connects to the address main() put into the environment, so
    // this is the private bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    // A started process has not necessarily claimed its name yet, and the AddMethod call below
    // needs an owner for that name.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(fileManagerName), 20000);
    QDBusMessage addMethod = QDBusMessage::createMethodCall(fileManagerName, fileManagerPath,
                                                            QStringLiteral("org.freedesktop.DBus.Mock"),
                                                            QStringLiteral("AddMethod"));
    // The signature "ass" stands for an array of strings followed by one string: the URIs to show
    // and a startup id. The mock logs calls to the method, and fileManagerShowed() reads that log.
    addMethod << fileManagerName << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString()
              << QString();
    const QDBusMessage added = bus.call(addMethod);
    QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));

    // The first key signs what is meant to be accepted; the second provides signatures, or a
    // configured public key, that must not match.
    m_key = std::make_unique<TestSigningKey>(m_dir.path());
    m_otherKey = std::make_unique<TestSigningKey>(m_dir.path());
    QVERIFY2(m_key->isValid(), qPrintable(m_key->error()));
    QVERIFY2(m_otherKey->isValid(), qPrintable(m_otherKey->error()));

    // Big enough to arrive in many pieces.
    for (int i = 0; i < 20000; ++i)
        m_payload += QByteArray::number(i) + " a release of Brisvale Reminder\n";
}

void UpdaterTest::init()
{
    // A fresh folder for each data row as well, so comparing its whole content is a fair test of
    // what that row left behind.
    m_downloads = std::make_unique<QTemporaryDir>();
    QVERIFY(m_downloads->isValid());
}

void UpdaterTest::cleanup()
{
    // Deletes the folder with its files. The updaters are local to the test functions, so they are
    // gone by now.
    m_downloads.reset();
}

void UpdaterTest::cleanupTestCase()
{
    stop(m_server);
    stop(m_fileManager);
}

QUrl UpdaterTest::url(const QString& path, const QString& scheme) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(m_port).arg(path));
}

void UpdaterTest::put(const QString& path, const QByteArray& bytes) const
{
    // Parent folders are made as needed and an existing file is replaced, which lets a test serve
    // a different feed at the same address between two checks.
    const QString file = QDir(m_root).filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray UpdaterTest::feedBody(const QString& version, const QUrl& download, qint64 size,
                                 const QByteArray& signature, const QString& published) const
{
    // The signature here is that of the download, in base64; the feed's own signature is added by
    // signedFeed(). Size is what the feed announces and need not match the file served, which the
    // download tests make use of.
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("version"), version},
                             {QStringLiteral("published"), published},
                             {QStringLiteral("url"), download.toString()},
                             {QStringLiteral("size"), size},
                             {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())},
                             {QStringLiteral("notes"), url(QStringLiteral("notes.html")).toString()},
                         })
        .toJson();
}

QUrl UpdaterTest::publish(const QString& site, const QString& version, const QByteArray& payload)
{
    // The download keeps this last path part as its file name: version 2.0.0 ends up as
    // brisvale-reminder-2.0.0.AppImage in the download folder.
    const QString name = site + QStringLiteral("/brisvale-reminder-") + version + QStringLiteral(".AppImage");
    put(name, payload);
    // Two signatures by the same key are involved: one over the payload, carried inside the feed,
    // and one over the feed as a whole.
    put(site + QStringLiteral("/feed"),
        m_key->signedFeed(feedBody(version, url(name), payload.size(), m_key->signDownload(payload))));
    return url(site + QStringLiteral("/feed"));
}

std::unique_ptr<Updater> UpdaterTest::makeUpdater(const QUrl& feed, const QByteArray& key,
                                                  UpdaterOptions options)
{
    options.downloadFolder = m_downloads->path();
    // No delay, so startUpdater() can make its first check within the time the tests wait for it.
    options.firstCheckDelayMs = 0;
    options.makeWindow = [](Updater& updater) { return new UpdateWindow(updater); };
    return std::make_unique<Updater>(feed, key, QVersionNumber::fromString(currentVersion), m_l10n, m_clock,
                                     options);
}

int UpdaterTest::requestsFor(const QString& path) const
{
    // Whole lines are compared, so a request for site/feed does not count one for site/feed-old.
    return static_cast<int>(m_requests.count(QStringLiteral("GET /") + path));
}

bool UpdaterTest::fileManagerShowed(const QString& uri) const
{
    // The log may not exist yet when this is polled; that counts as not shown, and the caller
    // tries again.
    QFile log(m_fileManagerLog);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Method name and URI must stand in the same line, so another call that mentions the file is
    // not enough.
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QByteArray& line) {
        return line.contains("ShowItems") && line.contains(uri.toUtf8());
    });
}

QString UpdaterTest::siteName() const
{
    // The row tagged "the same" of quietCheckSpeaksOnlyForANewerVersion gets
    // quietCheckSpeaksOnlyForANewerVersion-the-same. Separate names keep files and request counts
    // of rows apart.
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += u'-' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    return name;
}

void UpdaterTest::offersANewerVersionAndKeepsItOnceVerified()
{
    const QUrl feed = publish(siteName(), QStringLiteral("2.0.0"), m_payload);
    auto updater = makeUpdater(feed, m_key->publicKey());

    updater->checkForUpdates();
    // Checked without waiting: the phase changes inside checkForUpdates() itself, and no event has
    // been processed since.
    QCOMPARE(updater->phase(), Updater::Phase::Checking);
    QVERIFY(!updater->canCheckForUpdates());
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    QVERIFY(updater->canCheckForUpdates());
    QCOMPARE(updater->offer()->versionText, QStringLiteral("2.0.0"));
    QCOMPARE(updater->message(), QStringLiteral("Brisvale Reminder 2.0.0 is available."));
    QCOMPARE(updater->detail(), QStringLiteral("You have version 1.4.0."));
    QVERIFY(updater->canDownload());
    QVERIFY(updater->hasReleaseNotes());

    // The window shows the offer, and its Download button starts the download.
    auto* window = qobject_cast<UpdateWindow*>(updater->window());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->status(), QQuickView::Ready);
    QObject* message = window->rootObject()->findChild<QObject*>(QStringLiteral("message"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), updater->message());
    QObject* downloadButton = window->rootObject()->findChild<QObject*>(QStringLiteral("download"));
    QVERIFY(downloadButton);
    QVERIFY(downloadButton->property("visible").toBool());
    // Emitting the button's signal by name runs its QML handler without needing a mouse event on
    // the offscreen platform.
    QVERIFY(QMetaObject::invokeMethod(downloadButton, "clicked"));

    QCOMPARE(updater->phase(), Updater::Phase::Downloading);
    QTRY_COMPARE(updater->phase(), Updater::Phase::Downloaded);
    // The final name has to be the sole entry, so a leftover temporary file fails here too.
    QCOMPARE(everythingIn(m_downloads->path()),
             QStringList{QStringLiteral("brisvale-reminder-2.0.0.AppImage")});
    QCOMPARE(updater->downloadedPath(),
             m_downloads->filePath(QStringLiteral("brisvale-reminder-2.0.0.AppImage")));
    QFile kept(updater->downloadedPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == m_payload);
    QCOMPARE(updater->message(),
             QStringLiteral("Brisvale Reminder 2.0.0 was downloaded and its signature verified."));
    QVERIFY(updater->canShowDownload());

    // Shown to the user in the file manager.
    const QString shown = QUrl::fromLocalFile(updater->downloadedPath()).toString();
    // The request passes through the bus to another process, which then writes its log, so the
    // result has to be polled for.
    QTRY_VERIFY_WITH_TIMEOUT(fileManagerShowed(shown), 10000);
}

void UpdaterTest::followsRedirectsThatStayOnHttps()
{
    const QString site = siteName();
    publish(site, QStringLiteral("2.1.0"), m_payload);
    // There is no file called moved, just this marker holding the target address. The single
    // request counted for the feed at the end shows that the redirect was followed.
    put(site + QStringLiteral("/moved.redirect"), url(site + QStringLiteral("/feed")).toString().toUtf8());
    auto updater = makeUpdater(url(site + QStringLiteral("/moved")), m_key->publicKey());
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    QCOMPARE(requestsFor(site + QStringLiteral("/feed")), 1);
}

void UpdaterTest::doesNotOfferAVersionThatIsNotNewer_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("the same") << QStringLiteral("1.4.0");
    QTest::newRow("the same, shorter") << QStringLiteral("1.4");
    QTest::newRow("the same, longer") << QStringLiteral("1.4.0.0");
    QTest::newRow("older") << QStringLiteral("1.3.9");
}

void UpdaterTest::doesNotOfferAVersionThatIsNotNewer()
{
    QFETCH(QString, version);
    // The feed carries the default date of feedBody(), which is where the 2026-05-03 in the
    // expected detail comes from.
    auto updater = makeUpdater(publish(siteName(), version, m_payload), m_key->publicKey());
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::UpToDate);
    QVERIFY(!updater->offer());
    QVERIFY(!updater->canDownload());
    QCOMPARE(updater->message(), QStringLiteral("You're up to date."));
    // Said of that feed, with its date, so that an old feed played back cannot pass for today's word.
    QCOMPARE(updater->detail(),
             QStringLiteral("The update feed of 2026-05-03 offers no version newer than your 1.4.0."));
    QVERIFY(updater->window() && updater->window()->isVisible());
    QCOMPARE(everythingIn(m_downloads->path()), QStringList());
}

void UpdaterTest::rejectsTheFeed_data()
{
    // A path on the server, or the same with "http:" in front when the updater is to be given a
    // plain HTTP address.
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<QString>("reason");
    // False where the refusal must come before anything is sent.
    QTest::addColumn<bool>("requested");

    const QString site = QStringLiteral("rejected-feeds");
    const QByteArray release = m_key->signDownload(m_payload);
    const QByteArray body =
        feedBody(QStringLiteral("2.0.0"), url(site + QStringLiteral("/release")), m_payload.size(), release);
    put(site + QStringLiteral("/release"), m_payload);
    put(site + QStringLiteral("/good"), m_key->signedFeed(body));
    QByteArray tampered = m_key->signedFeed(body);
    // Altered after signing, so the signature no longer covers the text, while the JSON itself
    // stays well formed.
    tampered.replace("2.0.0", "3.0.0");
    put(site + QStringLiteral("/tampered"), tampered);
    put(site + QStringLiteral("/unsigned"), body);
    put(site + QStringLiteral("/other-signer"), m_otherKey->signedFeed(body));
    // The target is the good feed, so the scheme is the one thing left to object to.
    put(site + QStringLiteral("/to-http.redirect"),
        url(site + QStringLiteral("/good"), QStringLiteral("http")).toString().toUtf8());
    QByteArray overLong = body;
    // Adds 102,400 bytes of padding inside the JSON. It is signed afterwards, so size and not
    // signature is the reason for refusal.
    overLong.replace("{", "{\"padding\": \"" + QByteArray(100 * 1024, 'x') + "\",");
    put(site + QStringLiteral("/over-long"), m_key->signedFeed(overLong));

    const QString badSignature = QStringLiteral("The update feed's signature is not valid.");
    QTest::newRow("tampered feed") << site + QStringLiteral("/tampered") << false << badSignature << true;
    QTest::newRow("signed by another key")
        << site + QStringLiteral("/other-signer") << false << badSignature << true;
    QTest::newRow("wrong key configured") << site + QStringLiteral("/good") << true << badSignature << true;
    QTest::newRow("not signed") << site + QStringLiteral("/unsigned") << false
                                << QStringLiteral("The update feed is not signed.") << true;
    QTest::newRow("http scheme") << QStringLiteral("http:") + site + QStringLiteral("/good") << false
                                 << QStringLiteral("The update feed address is not an HTTPS address.")
                                 << false;
    QTest::newRow("redirect to http")
        << site + QStringLiteral("/to-http") << false
        << QStringLiteral("The update server redirected to an address that is not HTTPS.") << true;
    QTest::newRow("over-long feed") << site + QStringLiteral("/over-long") << false
                                    << QStringLiteral("The update feed is too large.") << true;
    QTest::newRow("no feed there") << site + QStringLiteral("/missing") << false
                                   << QStringLiteral("The update server answered with status 404.") << true;
    // The body never ends, so the updater must report the status without waiting for the whole
    // page.
    put(site + QStringLiteral("/broken.endless500"), "");
    QTest::newRow("an error page without end")
        << site + QStringLiteral("/broken") << false
        << QStringLiteral("The update server answered with status 500.") << true;
    put(site + QStringLiteral("/slow"), m_key->signedFeed(body));
    // Bytes keep arriving, so a timeout on silence alone would not fire; a deadline for the whole
    // answer has to end it.
    put(site + QStringLiteral("/slow.trickle"), "");
    QTest::newRow("a byte now and then")
        << site + QStringLiteral("/slow") << false
        << QStringLiteral("The update server took too long to answer.") << true;
}

void UpdaterTest::rejectsTheFeed()
{
    QFETCH(QString, feed);
    QFETCH(bool, otherKey);
    QFETCH(QString, reason);
    QFETCH(bool, requested);

    const bool plainHttp = feed.startsWith(QStringLiteral("http:"));
    // Drops the 5 characters of "http:", so "http:rejected-feeds/good" becomes
    // "rejected-feeds/good".
    const QString path = plainHttp ? feed.mid(5) : feed;
    UpdaterOptions options;
    // Has to stay below the 5 seconds QTRY_COMPARE waits by default, or the slow row would time
    // out in the test before the updater gives up.
    options.feedDeadlineMs = 2000;
    auto updater = makeUpdater(url(path, plainHttp ? QStringLiteral("http") : QStringLiteral("https")),
                               otherKey ? m_otherKey->publicKey() : m_key->publicKey(), options);
    // Rows share the good feed, and the wrong key row has already fetched it, so the count is
    // compared with its earlier value and not with zero.
    const int before = requestsFor(path);
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Failed);
    QCOMPARE(updater->message(), QStringLiteral("The update check failed."));
    QCOMPARE(updater->detail(), reason);
    QVERIFY(!updater->offer());
    QVERIFY(!updater->canDownload());
    QVERIFY(updater->window() && updater->window()->isVisible());
    QCOMPARE(everythingIn(m_downloads->path()), QStringList());
    if (!requested)
        QCOMPARE(requestsFor(path), before);
}

void UpdaterTest::rejectsTheDownload_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("reason");

    const QByteArray signature = m_key->signDownload(m_payload);
    // Publishes one release whose served bytes, announced size and signature can disagree. The
    // feed around them is validly signed each time, so the check succeeds and the failure comes
    // from the download. Without an explicit address the feed points at the served file.
    auto release = [&](const QString& site, const QByteArray& served, qint64 announced,
                       const QByteArray& signed_, const QUrl& download = {}) {
        const QString name = site + QStringLiteral("/release.AppImage");
        put(name, served);
        put(site + QStringLiteral("/feed"),
            m_key->signedFeed(feedBody(QStringLiteral("2.0.0"), download.isEmpty() ? url(name) : download,
                                       announced, signed_)));
    };

    QByteArray tampered = m_payload;
    // Flips the lowest bit of the middle byte. The length stays as announced, so nothing but the
    // signature can reveal the change.
    tampered[tampered.size() / 2] ^= 1;
    release(QStringLiteral("tampered"), tampered, m_payload.size(), signature);
    // Made with the right key but over other bytes, which shows that the signature is tied to this
    // payload.
    release(QStringLiteral("other-release"), m_payload, m_payload.size(),
            m_key->signDownload("another release"));
    // Serves 1,000 bytes fewer than announced; the next release serves 4 more. Both carry the true
    // size and signature in the feed.
    release(QStringLiteral("truncated"), m_payload.left(m_payload.size() - 1000), m_payload.size(),
            signature);
    release(QStringLiteral("longer"), m_payload + "more", m_payload.size(), signature);
    release(QStringLiteral("cut"), m_payload, m_payload.size(), signature);
    put(QStringLiteral("cut/release.AppImage.cut"), "");
    release(QStringLiteral("to-http"), m_payload, m_payload.size(), signature);
    put(QStringLiteral("to-http/release.AppImage.redirect"),
        url(QStringLiteral("to-http/release.AppImage"), QStringLiteral("http")).toString().toUtf8());

    const QString badSignature = QStringLiteral("The download's signature is not valid.");
    QTest::newRow("tampered download") << QStringLiteral("tampered") << badSignature;
    QTest::newRow("signature of another release") << QStringLiteral("other-release") << badSignature;
    QTest::newRow("truncated download")
        << QStringLiteral("truncated") << QStringLiteral("The download is incomplete.");
    QTest::newRow("longer than announced")
        << QStringLiteral("longer") << QStringLiteral("The download is larger than announced.");
    // Just the beginning of the message: what follows the colon is not fixed here, and the test
    // compares with startsWith().
    QTest::newRow("connection cut halfway")
        << QStringLiteral("cut") << QStringLiteral("The update server could not be reached:");
    QTest::newRow("redirect to http")
        << QStringLiteral("to-http")
        << QStringLiteral("The update server redirected to an address that is not HTTPS.");
    release(QStringLiteral("slow"), m_payload, m_payload.size(), signature);
    // The marker belongs to the download and not to the feed, so the offer still appears and the
    // slowness hits the download.
    put(QStringLiteral("slow/release.AppImage.trickle"), "");
    QTest::newRow("a byte now and then")
        << QStringLiteral("slow") << QStringLiteral("The update server took too long to answer.");
    release(QStringLiteral("broken"), m_payload, m_payload.size(), signature);
    put(QStringLiteral("broken/release.AppImage.endless500"), "");
    QTest::newRow("an error page without end")
        << QStringLiteral("broken") << QStringLiteral("The update server answered with status 500.");
}

void UpdaterTest::rejectsTheDownload()
{
    QFETCH(QString, site);
    QFETCH(QString, reason);

    UpdaterOptions options;
    // Ends the trickling download before the 5 second default wait of QTRY_COMPARE runs out.
    options.downloadDeadlineMs = 3000;
    auto updater = makeUpdater(url(site + QStringLiteral("/feed")), m_key->publicKey(), options);
    updater->checkForUpdates();
    // The offer must be there before download() is called; each row's feed is good, so reaching
    // this phase is part of the test.
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    updater->download();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Failed);
    QCOMPARE(updater->message(), QStringLiteral("The update could not be downloaded."));
    QVERIFY2(updater->detail().startsWith(reason), qPrintable(updater->detail()));
    // Whatever the reason, the detail has to close with this promise, and the empty folder checked
    // next bears it out.
    QVERIFY(updater->detail().endsWith(QStringLiteral("Nothing was kept.")));
    QCOMPARE(everythingIn(m_downloads->path()), QStringList());
    QVERIFY(updater->downloadedPath().isEmpty());
}

void UpdaterTest::closingTheWindowStopsTheDownload()
{
    auto updater = makeUpdater(publish(siteName(), QStringLiteral("2.0.0"), m_payload), m_key->publicKey());
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    updater->download();
    // No event has been processed since download(), so the transfer cannot have finished before
    // the window is closed.
    QCOMPARE(updater->phase(), Updater::Phase::Downloading);
    // A QPointer turns null when its object is destroyed, which lets the test watch the window go.
    QPointer<UpdateWindow> window = qobject_cast<UpdateWindow*>(updater->window());
    QVERIFY(window);
    window->close();
    // Closing takes effect at once: phase and window pointer are reset before control returns. The
    // window object itself may be deleted a little later, so that is waited for.
    QCOMPARE(updater->phase(), Updater::Phase::Idle);
    QVERIFY(!updater->window());
    QTRY_VERIFY(!window);
    QCOMPARE(everythingIn(m_downloads->path()), QStringList());
}

void UpdaterTest::quietCheckSpeaksOnlyForANewerVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<bool>("offered");
    QTest::newRow("newer") << QStringLiteral("2.0.0") << false << true;
    QTest::newRow("the same") << currentVersion << false << false;
    // A quiet check hides failures as well: the bad signature leads to no window, unlike in
    // rejectsTheFeed().
    QTest::newRow("tampered") << QStringLiteral("2.0.0") << true << false;
}

void UpdaterTest::quietCheckSpeaksOnlyForANewerVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, tamper);
    QFETCH(bool, offered);

    const QString site = siteName();
    const QUrl feed = publish(site, version, m_payload);
    if (tamper) {
        QFile file(QDir(m_root).filePath(site + QStringLiteral("/feed")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The replacement has the same length, so writing over the file from its start leaves no
        // old bytes at the end.
        bytes.replace("AppImage", "AppImagx");
        QVERIFY(file.seek(0));
        file.write(bytes);
    }
    auto updater = makeUpdater(feed, m_key->publicKey());
    updater->startUpdater();
    // The phase is Idle before the check as well as after it. Without waiting for the request
    // first, the wait for Idle below could pass before anything had happened.
    QTRY_COMPARE(requestsFor(site + QStringLiteral("/feed")), 1);
    if (offered) {
        QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
        QVERIFY(updater->window() && updater->window()->isVisible());
    } else {
        QTRY_COMPARE(updater->phase(), Updater::Phase::Idle);
        QVERIFY(!updater->window());
        QVERIFY(!updater->offer());
    }
}

void UpdaterTest::refusesAnOlderFeedPlayedBack()
{
    const QString site = siteName();
    const QString name = site + QStringLiteral("/release.AppImage");
    put(name, m_payload);
    // Each feed is complete and validly signed, and they differ just in version and date, so age
    // is the one ground for refusal.
    const auto feedOf = [&](const QString& version, const QString& published) {
        return m_key->signedFeed(
            feedBody(version, url(name), m_payload.size(), m_key->signDownload(m_payload), published));
    };
    const QByteArray newest = feedOf(QStringLiteral("2.0.0"), QStringLiteral("2026-06-01T08:00:00Z"));
    const QByteArray older = feedOf(QStringLiteral("1.5.0"), QStringLiteral("2026-05-01T08:00:00Z"));
    const QByteArray oldest = feedOf(QStringLiteral("1.4.0"), QStringLiteral("2026-04-01T08:00:00Z"));
    UpdaterOptions options;
    // Handed to both updaters below, so what the first one records there is what the second one
    // knows after the restart.
    options.newestFeedPath = m_downloads->filePath(QStringLiteral("state/newest-update-feed"));

    put(site + QStringLiteral("/feed"), newest);
    auto updater = makeUpdater(url(site + QStringLiteral("/feed")), m_key->publicKey(), options);
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    QCOMPARE(updater->offer()->versionText, QStringLiteral("2.0.0"));
    // The same feed again is no replay.
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);

    // Feeds made before it, each validly signed, are refused: in this run and after a restart.
    const QString replayed =
        QStringLiteral("The update feed is older than one already received, so it may be an old copy.");
    // Without the age check, 1.5.0 would be offered as newer than 1.4.0, and the feed for 1.4.0
    // would be reported as up to date. Both must end in Failed instead.
    for (const QByteArray& played : {older, oldest}) {
        put(site + QStringLiteral("/feed"), played);
        updater->checkForUpdates();
        QTRY_COMPARE(updater->phase(), Updater::Phase::Failed);
        QCOMPARE(updater->detail(), replayed);
        QVERIFY(!updater->offer());
    }
    // The first updater is gone before the second is made, so nothing held in memory can carry
    // over. The oldest feed is still the one being served.
    updater.reset();
    auto restarted = makeUpdater(url(site + QStringLiteral("/feed")), m_key->publicKey(), options);
    restarted->checkForUpdates();
    QTRY_COMPARE(restarted->phase(), Updater::Phase::Failed);
    QCOMPARE(restarted->detail(), replayed);
}

void UpdaterTest::aSlowFeedDoesNotHoldUpLaterChecks()
{
    const QString site = siteName();
    const QUrl feed = publish(site, QStringLiteral("2.0.0"), m_payload);
    put(site + QStringLiteral("/feed.trickle"), "");
    UpdaterOptions options;
    // The trickling feed is given up after 1.5 seconds, well inside the 5 seconds waited for
    // below.
    options.feedDeadlineMs = 1500;
    auto updater = makeUpdater(feed, m_key->publicKey(), options);
    updater->checkInBackgroundIfDue();
    QCOMPARE(updater->phase(), Updater::Phase::Checking);
    // A quiet check that runs out of time returns to Idle and not to Failed, and a new check must
    // be possible from there.
    QTRY_COMPARE_WITH_TIMEOUT(updater->phase(), Updater::Phase::Idle, 5000);
    QVERIFY(updater->canCheckForUpdates());

    // Without the marker the same address answers normally, so the second check shows that the
    // first left nothing blocking.
    QVERIFY(QFile::remove(QDir(m_root).filePath(site + QStringLiteral("/feed.trickle"))));
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
}

void UpdaterTest::checksAgainOnceADay()
{
    const QString site = siteName();
    auto updater = makeUpdater(publish(site, currentVersion, m_payload), m_key->publicKey());
    updater->startUpdater();
    // As Idle is also the starting phase, the request has to be seen before waiting for Idle means
    // that the check is over.
    QTRY_COMPARE(requestsFor(site + QStringLiteral("/feed")), 1);
    QTRY_COMPARE(updater->phase(), Updater::Phase::Idle);

    // The clock counts in seconds. 23 hours are 82,800, short of the 86,400 of a day; the 2 hours
    // added below make 90,000, and the next check is due.
    m_clock.advance(23 * 3600.0);
    updater->checkInBackgroundIfDue();
    QCOMPARE(updater->phase(), Updater::Phase::Idle); // not due: no check started

    m_clock.advance(2 * 3600.0);
    updater->checkInBackgroundIfDue();
    QCOMPARE(updater->phase(), Updater::Phase::Checking);
    QTRY_COMPARE(updater->phase(), Updater::Phase::Idle);
    // One request from the start and one after 25 hours; a check at 23 hours would have made it
    // three.
    QCOMPARE(requestsFor(site + QStringLiteral("/feed")), 2);
}

void UpdaterTest::askingDuringAQuietCheckShowsItsOutcome()
{
    const QString site = siteName();
    auto updater = makeUpdater(publish(site, currentVersion, m_payload), m_key->publicKey());
    updater->checkInBackgroundIfDue();
    QCOMPARE(updater->phase(), Updater::Phase::Checking);
    // Joins the check already under way: one request is counted at the end, yet the result is
    // shown in a window, where the quiet check alone would have gone back to Idle.
    updater->checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::UpToDate);
    QVERIFY(updater->window() && updater->window()->isVisible());
    QCOMPARE(requestsFor(site + QStringLiteral("/feed")), 1);
}

void UpdaterTest::pressingCheckTwiceMakesOneUpdater()
{
    const QUrl feed = publish(siteName(), QStringLiteral("2.0.0"), m_payload);
    UpdaterOptions options;
    options.downloadFolder = m_downloads->path();
    // 86,400,000 milliseconds, which still fits an int. It keeps the automatic first check out of
    // the requests counted at the end.
    options.firstCheckDelayMs = 24 * 60 * 60 * 1000;
    ReminderUpdates updates(AppInformation{currentVersion, feed.toString(), m_key->publicKeyBase64()}, m_l10n,
                            m_clock, options);
    UpdatesSection section(updates, m_l10n);
    // Set up before the first press, so that the creation of the updater is counted.
    QSignalSpy created(&updates, &ReminderUpdates::controllerCreated);
    QVERIFY(section.configured());
    QVERIFY(section.canCheck());

    section.checkForUpdates();
    Updater* updater = updates.controller();
    QVERIFY(updater);
    QCOMPARE(updater->phase(), Updater::Phase::Checking);
    QVERIFY(!section.canCheck());
    section.checkForUpdates(); // during the check: the same updater, its window brought forward
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);
    QVERIFY(section.canCheck());
    section.checkForUpdates();
    QTRY_COMPARE(updater->phase(), Updater::Phase::Available);

    QCOMPARE(updates.controller(), updater);
    QCOMPARE(created.count(), 1);
    // Three presses, two requests: the second press fell into a running check, the third came
    // after it had finished and started a new one.
    QCOMPARE(requestsFor(siteName() + QStringLiteral("/feed")), 2);
}

int main(int argc, char** argv)
{
    // Platform and Qt Quick renderer are chosen when the application and its windows start, so
    // both variables must be set first. With them no display or GPU is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // Declared outside the block below, so the bus outlives the application that uses it.
    QProcess bus;
    const QByteArray address = startPrivateBus(bus);
    if (address.isEmpty()) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return 1;
    }
    // Must be set before anything in this process asks for the session bus, and the mock file
    // manager inherits it too.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    int result = 0;
    {
        // The block destroys test and application before the bus is stopped, so neither loses its
        // connection while still in use.
        QGuiApplication app(argc, argv);
        UpdaterTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    stop(bus);
    return result;
}

#include "tst_updater.moc"
