/*
 * Checks how PendingAlertsFile writes pending and shown notifications to a JSON file and reads
 * them back. Each test works in its own temporary folder and mostly loads through a new object, so
 * that what is compared came from the disk. Damaged files are written byte by byte with writeFile,
 * and load must then move them aside, report a problem and leave the path free for the next save.
 * The failing saves must leave what was on the disk as it was and explain themselves through the
 * error string.
 */
#include "filelimits.h"
#include "pendingalertsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// The body carries angle brackets, an ampersand, quotes and a character outside ASCII, so a
// mistake in JSON escaping or UTF-8 handling shows up as a changed text.
PendingAlert alert(const QString& identifier, double unixSeconds)
{
    PendingAlert a;
    a.request.identifier = identifier;
    a.request.title = QStringLiteral("Reminder");
    a.request.body = QStringLiteral("Tea <strong> & \"cake\" ☕");
    // A UUID without braces has 36 characters, so "5C4E…9A0B.fiveMinutes" gives the entry's own
    // UUID without the suffix. Shorter identifiers such as "B" are kept whole.
    a.request.userInfo = {{QStringLiteral("entryID"), identifier.left(36)}};
    a.request.categoryIdentifier = QStringLiteral("zaved");
    a.request.defaultSound = true;
    a.moment = Moment::fromUnixSeconds(unixSeconds);
    return a;
}

// A short write counts as failure too, so that a test does not go on with half of its input on the
// disk.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The result is empty both for an empty file and for one that cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PendingAlertsFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEveryField()
    {
        QTemporaryDir dir;
        // The folder "state" does not exist yet, so save has to make it before it can write.
        const QString path = dir.filePath(QStringLiteral("state/pending-alerts.json"));
        // The second alert is the first one's five-minute warning: same UUID, 300 seconds earlier.
        // The .123 makes sure that fractions of a second survive the file.
        QList<PendingAlert> saved = {
            alert(QStringLiteral("5C4E2F9A-3B1D-4E8F-9A2B-1C3D5E7F9A0B"), 1780000000.123),
            alert(QStringLiteral("5C4E2F9A-3B1D-4E8F-9A2B-1C3D5E7F9A0B.fiveMinutes"), 1779999700.123)};
        // Only the first alert gets the late notices, so the loop below compares them both set and
        // left at their default.
        saved[0].request.lateNotice = QStringLiteral("Due at 09:15 — shown late");
        saved[0].request.lateAsleepNotice =
            QStringLiteral("Due at 09:15 — shown late, the computer was asleep");
        // 4294967295 is the largest unsigned 32-bit number and would turn negative in a signed
        // one. The second notification has empty user info and no action keys, which must come
        // back empty and not as damage.
        const QList<ShownAlert> shown = {{4294967295u,
                                          QStringLiteral("7D1E"),
                                          {{QStringLiteral("entryID"), QStringLiteral("7D1E")}},
                                          {QStringLiteral("default"), QStringLiteral("five")},
                                          QStringLiteral(":1.42"),
                                          QStringLiteral("0f3c9a"),
                                          true},
                                         {7,
                                          QStringLiteral("8A.fiveMinutes"),
                                          {},
                                          {},
                                          QStringLiteral(":1.42"),
                                          QStringLiteral("0f3c9a"),
                                          false}};
        QString error;
        QVERIFY2(PendingAlertsFile(path).save(saved, shown, &error), qPrintable(error));

        PendingAlertsFile file(path);
        const PendingAlertsFile::LoadResult loaded = file.load();
        // Compared before the sizes, so that a refused file fails with its reason and not just
        // with a wrong count.
        QCOMPARE(loaded.problem, QString());
        QCOMPARE(loaded.alerts.size(), saved.size());
        // The sizes were compared above and a failed QCOMPARE leaves the function, so at(i) is in
        // range for both lists.
        for (qsizetype i = 0; i < saved.size(); ++i) {
            const NotificationRequest& a = saved.at(i).request;
            const NotificationRequest& b = loaded.alerts.at(i).request;
            QCOMPARE(b.identifier, a.identifier);
            QCOMPARE(b.title, a.title);
            QCOMPARE(b.body, a.body);
            QCOMPARE(b.userInfo, a.userInfo);
            QCOMPARE(b.categoryIdentifier, a.categoryIdentifier);
            QCOMPARE(b.defaultSound, a.defaultSound);
            QCOMPARE(b.lateNotice, a.lateNotice);
            QCOMPARE(b.lateAsleepNotice, a.lateAsleepNotice);
            QCOMPARE(loaded.alerts.at(i).moment, saved.at(i).moment);
        }
        QCOMPARE(loaded.shown.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const ShownAlert& a = shown.at(i);
            const ShownAlert& b = loaded.shown.at(i);
            QCOMPARE(b.serverId, a.serverId);
            QCOMPARE(b.identifier, a.identifier);
            QCOMPARE(b.userInfo, a.userInfo);
            QCOMPARE(b.actionKeys, a.actionKeys);
            QCOMPARE(b.server, a.server);
            QCOMPARE(b.bus, a.bus);
            QCOMPARE(b.alarm, a.alarm);
        }
    }

    // As the versions before shown notifications were kept wrote it.
    void fileWithoutShownNotificationsStillLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pending-alerts.json"));
        // The version is 1 here as well, so the missing "shown" key must itself be read as an
        // empty list. A "shown" of the wrong type is refused, as the rows further down require.
        QVERIFY(writeFile(path, R"({"version": 1, "alerts": [{"identifier": "A", "moment": 1780000000,
            "title": "Reminder", "body": "Tea", "userInfo": {"entryID": "A"}, "category": "zaved",
            "defaultSound": true}]})"));
        const PendingAlertsFile::LoadResult loaded = PendingAlertsFile(path).load();
        QCOMPARE(loaded.problem, QString());
        QCOMPARE(loaded.alerts.size(), 1);
        QCOMPARE(loaded.alerts.at(0).request.body, QStringLiteral("Tea"));
        QVERIFY(loaded.shown.isEmpty());
    }

    // No file is the normal state before the first save: it is neither a problem to report nor
    // something to set aside.
    void missingFileMeansNothingPending()
    {
        QTemporaryDir dir;
        PendingAlertsFile file(dir.filePath(QStringLiteral("pending-alerts.json")));
        const PendingAlertsFile::LoadResult loaded = file.load();
        QVERIFY(loaded.alerts.isEmpty());
        QCOMPARE(loaded.problem, QString());
        QCOMPARE(loaded.setAside, QString());
    }

    // Every row is a file that load must refuse as a whole. One bad value is enough, because
    // skipping just that alert would lose it for good at the next save.
    void unreadableFileIsMovedAsideWithItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"alerts\": [");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[]");
        // Well formed but of a version this code does not know: it is kept aside so that the next
        // save does not overwrite it.
        QTest::newRow("newer version") << QByteArray(R"({"version": 2, "alerts": []})");
        QTest::newRow("no alerts list") << QByteArray(R"({"version": 1, "alerts": {}})");
        QTest::newRow("alert not an object") << QByteArray(R"({"version": 1, "alerts": [3]})");
        QTest::newRow("no identifier") << QByteArray(R"({"version": 1, "alerts": [{"moment": 1780000000}]})");
        QTest::newRow("no moment") << QByteArray(R"({"version": 1, "alerts": [{"identifier": "A"}]})");
        QTest::newRow("moment as text")
            << QByteArray(R"({"version": 1, "alerts": [{"identifier": "A", "moment": "tomorrow"}]})");
        QTest::newRow("title not text")
            << QByteArray(R"({"version": 1, "alerts": [{"identifier": "A", "moment": 1, "title": 5}]})");
        QTest::newRow("user info not an object")
            << QByteArray(R"({"version": 1, "alerts": [{"identifier": "A", "moment": 1, "userInfo": []}]})");
        QTest::newRow("flag not Boolean") << QByteArray(
            R"({"version": 1, "alerts": [{"identifier": "A", "moment": 1, "defaultSound": "yes"}]})");
        // The rows fill %1 in two steps: the server id goes into "one", and the result goes into
        // "shown". Each replace works on a copy, because QByteArray::replace changes the array it
        // is called on.
        const QByteArray shown = R"({"version": 1, "alerts": [], "shown": %1})";
        const QByteArray one = R"([{"serverId": %1, "identifier": "A", "server": ":1.4", "bus": "b"}])";
        QTest::newRow("shown not a list") << QByteArray(shown).replace("%1", "{}");
        QTest::newRow("shown not an object") << QByteArray(shown).replace("%1", "[7]");
        QTest::newRow("server id 0") << QByteArray(shown).replace("%1", QByteArray(one).replace("%1", "0"));
        // 4294967296 is 2 to the power of 32, one more than the round trip above stores. Cut to 32
        // bits it would become 0.
        QTest::newRow("server id past 32 bits")
            << QByteArray(shown).replace("%1", QByteArray(one).replace("%1", "4294967296"));
        // Cut to a whole number this would pass as 7, the id of some other notification.
        QTest::newRow("server id a fraction")
            << QByteArray(shown).replace("%1", QByteArray(one).replace("%1", "7.5"));
        QTest::newRow("server id as text")
            << QByteArray(shown).replace("%1", QByteArray(one).replace("%1", "\"7\""));
        QTest::newRow("shown without its server")
            << QByteArray(shown).replace("%1", R"([{"serverId": 7, "identifier": "A", "bus": "b"}])");
        QTest::newRow("action keys not text") << QByteArray(shown).replace(
            "%1", R"([{"serverId": 7, "identifier": "A", "server": ":1.4", "bus": "b", "actionKeys": [1]}])");
    }
    void unreadableFileIsMovedAsideWithItsBytes()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pending-alerts.json"));
        QVERIFY(writeFile(path, bytes));

        PendingAlertsFile file(path);
        const PendingAlertsFile::LoadResult loaded = file.load();
        QVERIFY(loaded.alerts.isEmpty());
        // The message has to name both the file that could not be read and the place where its
        // bytes are now.
        QVERIFY2(loaded.problem.contains(path) && loaded.problem.contains(loaded.setAside),
                 qPrintable(loaded.problem));
        QVERIFY(!QFile::exists(path));
        // This also rules out an empty setAside, which the contains() above would accept, since
        // every string contains the empty one.
        QVERIFY(loaded.setAside.contains(QStringLiteral("unreadable")));
        QCOMPARE(readFile(loaded.setAside), bytes);

        // Later saves start a fresh file and leave the copy alone.
        QString error;
        // The object whose load failed must still be able to save, and the path it moved the
        // damaged file from is free again.
        QVERIFY2(file.save({alert(QStringLiteral("B"), 1780000000.0)}, {}, &error), qPrintable(error));
        QCOMPARE(PendingAlertsFile(path).load().alerts.size(), 1);
        QCOMPARE(readFile(loaded.setAside), bytes);
    }

    void aSecondUnreadableFileGetsItsOwnName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pending-alerts.json"));
        // Both files are damaged under the same path. Were the second moved to the name of the
        // first, it would replace the earlier copy.
        QVERIFY(writeFile(path, "first"));
        const QString first = PendingAlertsFile(path).load().setAside;
        QVERIFY(writeFile(path, "second"));
        const QString second = PendingAlertsFile(path).load().setAside;
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QCOMPARE(readFile(first), QByteArray("first"));
        QCOMPARE(readFile(second), QByteArray("second"));
    }

    void saveThatCannotWriteSaysWhyAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        // A plain file where the folder should be.
        const QString blocker = dir.filePath(QStringLiteral("state"));
        // A file in the folder's place stops even root, whom a folder without write permission
        // would not.
        QVERIFY(writeFile(blocker, "not a folder"));
        QString error;
        QVERIFY(!PendingAlertsFile(blocker + QStringLiteral("/pending-alerts.json")).save({}, {}, &error));
        QVERIFY(error.contains(blocker));
        QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    }

    void fullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pending-alerts.json"));
        PendingAlertsFile file(path);
        QString error;
        QVERIFY2(file.save({alert(QStringLiteral("A"), 1780000000.0)}, {}, &error), qPrintable(error));
        // The bytes of a good save, to be compared after the failed one.
        const QByteArray before = readFile(path);
        QList<PendingAlert> many;
        for (int i = 0; i < 20; ++i)
            many.append(alert(QStringLiteral("B%1").arg(i), 1780000000.0 + i));
        {
            // There is room for the old content and 100 bytes more, but not for twenty alerts, so
            // the save fails for lack of space and not for lack of access. The block ends the
            // limit before the last save, which has to succeed.
            FileSizeLimit full(before.size() + 100);
            QVERIFY(!file.save(many, {}, &error));
        }
        // This is the system's own text for EFBIG, so the cause of the failed write must reach the
        // caller.
        QVERIFY2(error.contains(QStringLiteral("File too large")), qPrintable(error));
        QCOMPARE(readFile(path), before);
        // Hidden files are listed too, so a half-written temporary file left behind would be
        // found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pending-alerts.json"});
        QVERIFY2(file.save(many, {}, &error), qPrintable(error));
        QCOMPARE(PendingAlertsFile(path).load().alerts.size(), 20);
    }

    void fileAndFolderAreTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/brisvale-reminder/pending-alerts.json"));
        QString error;
        QVERIFY2(PendingAlertsFile(path).save({}, {}, &error), qPrintable(error));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. No
        // group or other bit may be set, whatever the umask.
        QCOMPARE(info.st_mode & 07777, 0600u);
        QCOMPARE(
            ::stat(QFile::encodeName(dir.filePath(QStringLiteral("state/brisvale-reminder"))).constData(),
                   &info),
            0);
        // A folder needs the execute bit to be entered, hence 0700 where the file has 0600.
        QCOMPARE(info.st_mode & 07777, 0700u);
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc include that follows is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PendingAlertsFileTest)
#include "tst_pendingalertsfile.moc"
