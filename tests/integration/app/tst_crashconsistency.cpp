// The real binary with mirroring on, entries falling due every second and snoozes arriving over
// D-Bus, killed with SIGKILL at random moments: after every kill the stored list reads and has lost
// or doubled no entry, and once it runs again no to-do is left that no entry refers to, and the
// pending alerts are those of the entries.
#include "notificationdaemonmock.h"
#include "plistformat.h"
#include "privatesessionbus.h"
#include "store/entrylistcodec.h"
#include "store/preferences.h"
#include "vtodo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

// Whichever bound is reached first ends the loop. The time budget is looked at only before a round
// begins, so a round started at 39 seconds still runs to its end.
constexpr int maximumRounds = 24;
constexpr qint64 roundBudgetMs = 40000;

// What one read of the defaults gave. entries counts only while readable is true, otherwise
// problem says why; an empty but readable list is a valid result and not a failure.
struct Snapshot
{
    bool readable = false;
    QString problem;
    EntryList entries;
};

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared before m_daemon, so it is destroyed after it: the mock must not outlive the bus it
    // was made with.
    PrivateSessionBus m_bus;
    std::unique_ptr<NotificationDaemonMock> m_daemon;
    // Drawn and logged in initTestCase. Putting a logged value back repeats the sequence of random
    // draws, though not the exact timing of the processes.
    quint32 m_seed = 0;

    QString defaultsPath() const { return m_home.filePath("config/brisvale-reminder/defaults.plist"); }
    QString pendingPath() const { return m_home.filePath("state/brisvale-reminder/pending-alerts.json"); }
    QString listPath() const { return m_home.filePath("data/brisvale-reminder/reminders/reminders"); }

    QProcessEnvironment environment() const { return m_bus.appEnvironment(m_home.path()); }

    // Each failure returns early with readable still false and problem filled in; orphans() and
    // pendingMismatch() hand that text on as their own result.
    Snapshot stored() const
    {
        // Read as any other reader would, leaving the file as it is.
        Snapshot snapshot;
        QFile file(defaultsPath());
        if (!file.open(QIODevice::ReadOnly)) {
            snapshot.problem = file.errorString();
            return snapshot;
        }
        const PlistFormat::ReadResult read = PlistFormat::read(file.readAll());
        if (!read.root) {
            snapshot.problem = QStringLiteral("the defaults do not parse: ") + read.error;
            return snapshot;
        }
        const QVariant entries = read.root->value(PreferenceKeys::entries);
        if (const auto decoded = EntryListCodec::decode(entries.toByteArray())) {
            snapshot.entries = *decoded;
            snapshot.readable = true;
        } else {
            snapshot.problem = QStringLiteral("the entries do not decode");
        }
        return snapshot;
    }

    // The UID of every to-do in the list, with its file.
    QMap<QString, QString> todos() const
    {
        QMap<QString, QString> found;
        QDir folder(listPath());
        for (const QString& name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            // The app may be running and may remove a file between the listing and this open, so a
            // file that cannot be opened is passed over.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (const auto todo = VTodo::parse(file.readAll()))
                found.insert(todo->uid(), name);
        }
        return found;
    }

    QStringList pendingIdentifiers() const
    {
        // A missing or unparsable file gives an empty list. pendingMismatch() then reports each
        // open entry that is due late enough to need an alert.
        QFile file(pendingPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList identifiers;
        const QJsonArray alerts = QJsonDocument::fromJson(file.readAll()).object().value("alerts").toArray();
        for (const QJsonValue& alert : alerts)
            identifiers.append(alert.toObject().value("identifier").toString());
        return identifiers;
    }

    // "" when every to-do is some entry's, otherwise what is wrong.
    QString orphans() const
    {
        // The entries are read before the to-dos. A to-do written and linked in between looks like
        // an orphan for one call, so callers poll this while the app runs and compare it only once
        // when the app has ended.
        const Snapshot snapshot = stored();
        if (!snapshot.readable)
            return snapshot.problem;
        QSet<QString> linked;
        for (const Entry& entry : snapshot.entries) {
            // The check goes one way, from to-dos to entries: an entry without a to-do is not
            // reported here.
            if (entry.reminderId)
                linked.insert(*entry.reminderId);
        }
        QStringList left;
        const QMap<QString, QString> files = todos();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!linked.contains(it.key()))
                left.append(it.value());
        }
        return left.isEmpty() ? QString() : QStringLiteral("orphan to-dos: ") + left.join(u' ');
    }

    // "" when the pending alerts are exactly those of the entries, otherwise what is wrong. Entries
    // about to fall due are left out: their alert may be on its way to the server.
    QString pendingMismatch() const
    {
        const Snapshot snapshot = stored();
        if (!snapshot.readable)
            return snapshot.problem;
        const QStringList pending = pendingIdentifiers();
        const QSet<QString> pendingSet(pending.cbegin(), pending.cend());
        QSet<QString> ids;
        // With 3 seconds of margin, at 12:00:00 an entry due at 12:00:02 may lack its alert while
        // one due at 12:00:05 must have it. The time is taken anew on each call, so polling moves
        // the margin along.
        const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(3);
        QStringList problems;
        for (const Entry& entry : snapshot.entries) {
            ids.insert(entry.idText());
            if (!entry.completed && entry.due.toDateTime() > soon && !pendingSet.contains(entry.idText()))
                problems.append(QStringLiteral("no alert for ") + entry.idText());
        }
        for (const QString& identifier : pending) {
            // The part before the first dot is the entry's id, and an identifier without a dot is
            // taken whole. An alert with a suffix therefore belongs to its entry here, but only
            // the bare id satisfies the check above.
            if (!ids.contains(identifier.section(u'.', 0, 0)))
                problems.append(QStringLiteral("an alert of no entry: ") + identifier);
        }
        // The set drops repeats, so the sizes differ exactly when an identifier occurs twice: a,
        // a, b gives 3 against 2.
        if (pending.size() != pendingSet.size())
            problems.append(QStringLiteral("an alert twice"));
        return problems.join(QStringLiteral("; "));
    }

    // start() returns before the process runs, so callers wait for it. They delete the process
    // when done; if a failed check leaves the test early, the parent still destroys it, and
    // QProcess kills what is running then.
    QProcess* startApp()
    {
        auto* app = new QProcess(this);
        app->setProcessEnvironment(environment());
        app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app->start(BRISVALE_APP_BINARY, {});
        return app;
    }

    // Running: its event loop answers on its single-instance socket, so its start (the first
    // reconcile included) is done. Listing the entries changes nothing.
    bool answers(QProcess& app) const
    {
        const QString socketPath =
            m_home.filePath(QStringLiteral("runtime/" BRISVALE_APP_ID "-%1.socket").arg(::getuid()));
        QElapsedTimer waited;
        waited.start();
        // Watching the state as well as the clock makes an app that dies during its start fail at
        // once instead of after 30 seconds.
        while (waited.elapsed() < 30000 && app.state() == QProcess::Running) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(500)) {
                socket.write("{\"command\":\"list\"}\n");
                socket.flush();
                // A reply may come in pieces, so this reads on until a whole line is there. Five
                // seconds of silence or a closed connection ends it, and the outer loop tries
                // again with a new socket.
                while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
                }
                if (socket.canReadLine() && socket.readLine().contains("\"ok\":true"))
                    return true;
            }
            // The wait also runs the event loop, through which QProcess notices that the app has
            // ended and updates state().
            QTest::qWait(50);
        }
        return false;
    }

    // The server id of every notification the daemon has shown, in order.
    QList<uint> shownIds()
    {
        // The ids are worked out by replaying the calls: a replaces argument of 0 takes the next
        // number, any other value keeps that id. Arguments 0, 0, 1, 0 give 1, 2, 1, 3. This relies
        // on the mock numbering from 1 upwards. There is one id per call, so a position in this
        // list is also a position among the calls.
        QList<uint> ids;
        uint next = 1;
        for (const QVariantList& call : m_daemon->calls(QStringLiteral("Notify"))) {
            const uint replaces = call.value(1).toUInt();
            ids.append(replaces != 0 ? replaces : next++);
        }
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_daemon = std::make_unique<NotificationDaemonMock>(m_bus);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(listPath()));
        QFile displayName(listPath() + QStringLiteral("/displayname"));
        QVERIFY(displayName.open(QIODevice::WriteOnly));
        displayName.write("Reminders");
        displayName.close();

        // An entry falling due every second for the whole test, mirroring on.
        EntryList entries;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The entries fall due from 2 seconds (i = 0) to 91 seconds (i = 89) after now, well past
        // the 40 second budget, so alerts keep coming in the late rounds. Duration and due use the
        // same offset and have to stay in step.
        for (int i = 0; i < 90; ++i) {
            Entry entry;
            entry.id = QUuid::createUuid();
            entry.title = QStringLiteral("Every second %1").arg(i);
            entry.duration = 2 + i;
            entry.due = Moment::fromDateTime(now.addSecs(2 + i));
            entries.append(entry);
        }
        QVERIFY(QDir().mkpath(QFileInfo(defaultsPath()).absolutePath()));
        QFile defaults(defaultsPath());
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(PlistFormat::write(
            {{PreferenceKeys::entries, EntryListCodec::encode(entries)}, {PreferenceKeys::sync, true}}));
        defaults.close();
        // Read back in the same way as after a kill, so that a mistake in the prepared file shows
        // here and is not taken for damage done by a kill.
        QVERIFY(stored().readable);

        m_seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", m_seed);
    }

    void killsAtRandomMomentsLoseAndLeaveNothing()
    {
        QRandomGenerator random(m_seed);
        // The ids of the last checked list. It is replaced after each round, so an entry made by a
        // snooze must survive later kills once it has been seen.
        QSet<QUuid> seen;
        for (const Entry& entry : stored().entries)
            seen.insert(entry.id);

        QElapsedTimer elapsed;
        elapsed.start();
        int snoozes = 0;
        int rounds = 0;
        for (; rounds < maximumRounds && elapsed.elapsed() < roundBudgetMs; ++rounds) {
            // Calls from earlier runs stay in the mock's record. Skipping this many leaves only
            // the notifications of the process started below.
            const int shownBefore = shownIds().size();
            QProcess* app = startApp();
            QVERIFY(app->waitForStarted());
            QVERIFY(answers(*app));

            // Settled: the start linked or removed what the last kill left, and restored alerts.
            QTRY_COMPARE_WITH_TIMEOUT(orphans(), QString(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(pendingMismatch(), QString(), 5000);

            // Snoozes of the alerts of this run, then a kill at a random moment: often right
            // after a snooze, while its entry and its to-do are being written.
            const int actions = 1 + static_cast<int>(random.bounded(8));
            // One to eight actions, each after a pause of 0 to 149 ms, so this phase takes up to
            // about 1.2 seconds.
            for (int i = 0; i < actions; ++i) {
                QTest::qWait(static_cast<int>(random.bounded(150)));
                const QList<uint> shown = shownIds().mid(shownBefore);
                // Nothing shown yet in this run: the action is used up without a snooze, which is
                // why snoozes are counted separately.
                if (shown.isEmpty())
                    continue;
                static const QStringList keys = {QStringLiteral("five"), QStringLiteral("hour"),
                                                 QStringLiteral("tomorrow")};
                const uint id = shown.at(static_cast<int>(random.bounded(shown.size())));
                QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                             {id, keys.at(static_cast<int>(random.bounded(keys.size())))}));
                // Counts signals sent, not snoozes carried out; that they had an effect is checked
                // at the end by the number of entries.
                ++snoozes;
            }
            // Seven times in ten the kill comes within 40 ms of the last action, to hit writes in
            // progress; otherwise within 600 ms, to reach later work as well.
            QTest::qWait(static_cast<int>(random.bounded(10) < 7 ? random.bounded(40) : random.bounded(600)));
            ::kill(static_cast<pid_t>(app->processId()), SIGKILL);
            QVERIFY(app->waitForFinished(10000));
            // Qt reports an end by a signal as CrashExit. NormalExit would mean that the app had
            // left by itself before the kill.
            QCOMPARE(app->exitStatus(), QProcess::CrashExit);
            delete app;

            // No app is running now, so this is exactly what the kill left, before a new start can
            // repair anything.
            const Snapshot after = stored();
            QVERIFY2(after.readable,
                     qPrintable(QStringLiteral("round %1: %2").arg(rounds).arg(after.problem)));
            QSet<QUuid> ids;
            for (const Entry& entry : after.entries) {
                QVERIFY2(!ids.contains(entry.id), qPrintable(QStringLiteral("doubled: ") + entry.idText()));
                ids.insert(entry.id);
            }
            // Only missing ids are an error. New ones are expected, since snoozes add entries.
            for (const QUuid& id : std::as_const(seen))
                QVERIFY2(ids.contains(id),
                         qPrintable(
                             QStringLiteral("round %1 lost %2").arg(rounds).arg(Entry::canonicalIdText(id))));
            seen = ids;
        }
        qInfo("%d rounds, %d snoozes, %lld ms", rounds, snoozes, elapsed.elapsed());
        // Without these two minimums a very slow machine could pass with hardly a kill or no
        // snooze at all.
        QVERIFY(rounds >= 4);
        QVERIFY(snoozes > 0);

        // A last start settles, and a plain end leaves everything at rest as it should be.
        QProcess* app = startApp();
        QVERIFY(app->waitForStarted());
        QVERIFY(answers(*app));
        QTRY_COMPARE_WITH_TIMEOUT(orphans(), QString(), 15000);
        ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
        QVERIFY(app->waitForFinished(20000));
        // SIGTERM left to its default action would also count as CrashExit, so this shows that the
        // app handles the signal and ends on its own.
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        delete app;
        // Compared once, without polling: the process is gone and nothing will put the files right
        // later.
        QCOMPARE(orphans(), QString());
        QCOMPARE(pendingMismatch(), QString());
        const EntryList final = stored().entries;
        // The test began with 90 entries, so a larger number proves that at least one signal
        // reached the app and was acted on.
        QVERIFY2(final.size() > 90, "the snoozes made entries");
        // At least one entry must be linked to a to-do; otherwise the orphan checks could have
        // passed on an empty folder.
        QVERIFY(
            std::any_of(final.cbegin(), final.cend(), [](const Entry& entry) { return entry.reminderId; }));
    }

    void cleanupTestCase()
    {
        // The mock goes first, while the bus it is connected to is still there.
        m_daemon.reset();
        m_bus.stop();
    }
};

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
