/*
 * Drives the CalDAV synchronisation code against a locally started Radicale server and compares
 * the .ics files in local folders with what a second client reads from the server. One server, one
 * keyring daemon and one temporary home are set up in initTestCase and shared by the tests after
 * it, so many tests make a collection and folder of their own to stay apart. Single rounds go
 * straight through runAccountRound, while retries, messages and sign-in are tested through
 * CalDavSync with stored accounts. Both sides are reduced to Fields keyed by UID, so comparisons
 * ignore formatting. A test that stops the server starts it again, because later tests need it.
 */
#include "accountkeyring.h"
#include "accountsetup.h"
#include "caldavaccounts.h"
#include "caldavsync.h"
#include "collectionsync.h"
#include "discovery.h"
#include "filelimits.h"
#include "keyringdaemon.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "radicaleserver.h"
#include "store/preferences.h"
#include "vdirreminders.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <libical/ical.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString alice = QStringLiteral("alice");
const QString alicePassword = QStringLiteral("alice-secret-1");
// Shared collection and the default target of roundFor and sync. The add, rename and delete test
// expects it empty at the start and leaves it empty, so other tests should put their items into a
// list from freshList.
const QString tasksPath = QStringLiteral("/alice/tasks/");

// Builds a complete calendar object as another client would upload it. The values go in verbatim,
// with neither escaping nor line folding, so callers pass text already valid in iCalendar, for
// example 20261205T090000Z as the due date.
QByteArray todoText(const QString& uid, const QString& summary, const QString& due, bool completed = false)
{
    QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Second client//EN\r\nBEGIN:VTODO\r\nUID:" +
        uid.toUtf8() + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary.toUtf8() +
        "\r\nDUE:" + due.toUtf8() + "\r\n";
    text += completed ? "STATUS:COMPLETED\r\nCOMPLETED:20260101T000000Z\r\n" : "STATUS:NEEDS-ACTION\r\n";
    return text + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// The fields of a to-do that both clients must agree on.
struct Fields
{
    // All values are kept as iCalendar text. A start, rrule or exdate left empty means that the
    // to-do does not have that property.
    QString uid, summary, due, status, start, rrule, exdate;
    // The defaulted comparison covers each member, so a field added above takes part at once
    // wherever localTodos and serverTodos are compared.
    bool operator==(const Fields&) const = default;
};

// Parses one calendar object with libical and copies out the compared values. Text that does not
// parse, or that holds no to-do, gives nullopt; of several to-dos only the first is read.
std::optional<Fields> fieldsOf(const QByteArray& text)
{
    icalcomponent* root = icalparser_parse_string(text.constData());
    if (!root)
        return std::nullopt;
    // A to-do normally sits inside a VCALENDAR, but the parser returns a bare VTODO as the root
    // itself, so both shapes are accepted.
    icalcomponent* todo = icalcomponent_isa(root) == ICAL_VTODO_COMPONENT
                              ? root
                              : icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
    std::optional<Fields> fields;
    if (todo) {
        fields = Fields{};
        // fromUtf8 makes a copy, which matters because libical owns the returned text and the
        // component tree is freed before this function returns.
        fields->uid = QString::fromUtf8(icalcomponent_get_uid(todo));
        if (const char* summary = icalcomponent_get_summary(todo))
            fields->summary = QString::fromUtf8(summary);
        // A UTC time keeps its trailing Z and a floating one has none, so 20261203T103000 and
        // 20261203T103000Z count as different due dates.
        fields->due = QString::fromUtf8(icaltime_as_ical_string(icalcomponent_get_due(todo)));
        fields->status = QString::fromUtf8(icalproperty_status_to_string(icalcomponent_get_status(todo)));
        // A missing DTSTART is reported as a null time. Testing for it leaves the field empty, so
        // a to-do without a start never equals one that has a start.
        if (!icaltime_is_null_time(icalcomponent_get_dtstart(todo)))
            fields->start = QString::fromUtf8(icaltime_as_ical_string(icalcomponent_get_dtstart(todo)));
        if (icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY))
            fields->rrule = QString::fromUtf8(icalproperty_get_value_as_string(rrule));
        // As with the rule above, only the first property of this kind is looked at; further
        // EXDATE lines would not take part in a comparison.
        if (icalproperty* exdate = icalcomponent_get_first_property(todo, ICAL_EXDATE_PROPERTY))
            fields->exdate = QString::fromUtf8(icalproperty_get_value_as_string(exdate));
    }
    // The to-do belongs to the root, so this one call frees both. It also has to run when no to-do
    // was found.
    icalcomponent_free(root);
    return fields;
}

// A folder nothing can be written into until destroyed, also for root, which ignores the mode:
// then the folder is made immutable as well.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        // Reading and entering stay allowed, so the folder can still be listed and its files
        // opened. Creating, renaming or removing entries needs the write bit that is dropped here.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        // The effective user is what the kernel checks on file access, so it decides whether the
        // mode alone is enough.
        if (::geteuid() == 0)
            m_immutable = setImmutable(true);
    }
    ~ReadOnlyFolder()
    {
        // The flag has to go first: the kernel refuses to change the mode of an immutable folder,
        // so in the other order the folder would stay read-only.
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A copy would make the folder writable again in its destructor while the other object still
    // counts on it being locked.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // For root this depends on whether the file system accepted the immutable flag, which not all
    // of them support. Callers check it before relying on a write to fail.
    bool holds() const { return ::geteuid() != 0 || m_immutable; }

private:
    // Sets or clears the flag and returns true only if the folder could be opened and both the
    // read and the write of its attributes succeeded.
    bool setImmutable(bool on) const
    {
        // The attribute calls work on an open descriptor, and a read-only one is enough.
        // O_DIRECTORY makes the open fail if the path is not a folder.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current attributes are read first because the later call replaces the whole set;
        // only the immutable bit may change.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Skipped if the read failed, since flags would then still be built from 0 and writing it
        // would clear the folder's other attributes.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_path;
    // Set only when the flag really went on, so the destructor does not touch the attributes of a
    // folder it never locked.
    bool m_immutable = false;
};

} // namespace

// Qt Test runs the slots on one object in the order of their declaration, so the members, the
// server's contents and the files below home carry over from one test to the next.
class TestCalDavSync : public QObject
{
    Q_OBJECT

    KeyringDaemon keyring;
    RadicaleServer server;
    // Local lists, account files and sync states are put below this folder, and the keyring test
    // near the end searches all of it for the password. Files written elsewhere would escape that
    // search.
    QTemporaryDir home;
    MemoryDefaults defaults;
    // Members are constructed in the order of declaration. The defaults must stay above the
    // preferences, and these above l10n, since each is built from the one before.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en")}, QStringLiteral("en_US")};
    // Number of the list freshList made last, 0 before the first. Tests also use it to find that
    // list by its display name or to name a folder after it.
    int listNumber = 0;

    // Each folder below this one is a list to the local store, and the folder's name is the list's
    // identifier: root()/tasks is the list "tasks".
    QString root() const { return home.filePath(QStringLiteral("reminders")); }
    QString folder() const { return root() + QStringLiteral("/tasks"); }
    // The state lies next to the list folder and not inside it: for reminders/tasks it is
    // reminders/tasks.state.json. Counting or reading the folder's items never meets it.
    QString stateOf(const QString& folderPath) const { return folderPath + QStringLiteral(".state.json"); }

    // Builds a round of a single list directly from its arguments, without an account file or a
    // keyring entry, so a test can choose the folder, the collection and the password freely.
    AccountRound roundFor(const QString& folderPath, const QString& collection = tasksPath,
                          const QString& password = alicePassword)
    {
        AccountRound round;
        round.accountId = alice;
        round.server = server.root();
        round.user = alice;
        round.password = password;
        round.lists.append({server.url(collection), folderPath, stateOf(folderPath), QString()});
        return round;
    }

    // Runs one whole round on the calling thread and returns when it is over, so the next line of
    // a test can look at both sides. The server's own certificates are handed over because the
    // system's authorities do not vouch for it. Tests that declare a CalDavSync named sync hide
    // this method.
    AccountRoundResult sync(const QString& folderPath, const QString& collection = tasksPath)
    {
        return runAccountRound(roundFor(folderPath, collection), server.certificates());
    }

    // A fresh, empty task list on the server for one test.
    QString freshList()
    {
        // The number goes up before use, so the first list is /alice/list1/ with the display name
        // "List 1". It is never reset, which keeps the lists of all tests and data rows apart.
        const QString path = QStringLiteral("/alice/list%1/").arg(++listNumber);
        // A failure is only logged, since QVERIFY returns without a value and cannot be used in a
        // function that returns one. The test then fails at its own checks on the collection.
        if (!server.makeCalendar(path, QStringLiteral("List %1").arg(listNumber), {QStringLiteral("VTODO")},
                                 alice, alicePassword))
            qWarning() << "MKCALENDAR failed" << path;
        return path;
    }

    // What a second client sees: every item of the collection, by a calendar-query of its own.
    QHash<QString, Fields> serverTodos(const QString& collection)
    {
        // The filter names only VCALENDAR, so items match whatever component they hold, and depth
        // 1 reaches the items directly inside the collection.
        const QByteArray query =
            "<?xml version=\"1.0\"?><C:calendar-query xmlns:D=\"DAV:\" "
            "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><C:calendar-data/></D:prop>"
            "<C:filter><C:comp-filter name=\"VCALENDAR\"/></C:filter></C:calendar-query>";
        const RadicaleServer::Answer answer =
            server.request("REPORT", collection, alice, alicePassword, query, {{"Depth", "1"}});
        QHash<QString, Fields> todos;
        // The calendar objects are cut out of the XML by pattern. The lazy .*? ends each match at
        // its own END:VCALENDAR, where a greedy one would swallow all items into one, and the
        // option lets the dot cross line breaks.
        static const QRegularExpression data(QStringLiteral("BEGIN:VCALENDAR.*?END:VCALENDAR"),
                                             QRegularExpression::DotMatchesEverythingOption);
        QString body = QString::fromUtf8(answer.body);
        // Carriage returns may arrive as the character reference &#13; or as they are. Both are
        // dropped, as libical also reads lines ended by a plain line feed. Other XML entities stay
        // encoded, so summaries checked this way should hold no & or <.
        body.replace(QStringLiteral("&#13;"), QString()).replace(QStringLiteral("\r"), QString());
        for (auto it = data.globalMatch(body); it.hasNext();) {
            // An item without a to-do is left out. As the result is keyed by UID, two items with
            // the same UID appear as one; fileCount on the server's folder is what reveals
            // doubles.
            const std::optional<Fields> fields = fieldsOf(it.next().captured().toUtf8());
            if (fields)
                todos.insert(fields->uid, *fields);
        }
        return todos;
    }

    // Local counterpart of serverTodos, with the same keys and the same parser, so the two results
    // can be compared as a whole. Files that cannot be opened or hold no to-do are left out, and
    // subfolders are not entered.
    QHash<QString, Fields> localTodos(const QString& folderPath)
    {
        QHash<QString, Fields> todos;
        for (QDirIterator it(folderPath, {QStringLiteral("*.ics")}, QDir::Files); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                if (const std::optional<Fields> fields = fieldsOf(file.readAll()))
                    todos.insert(fields->uid, *fields);
        }
        return todos;
    }

    // Counts names without reading the files, so it also sees doubles that share a UID. It serves
    // for the server's collection folders too, where each item is a file, and gives 0 for a folder
    // that does not exist.
    static int fileCount(const QString& folderPath)
    {
        return static_cast<int>(QDir(folderPath).entryList({QStringLiteral("*.ics")}, QDir::Files).size());
    }

    // The local store the app reads, over the same folder the engine syncs.
    std::unique_ptr<VdirReminders> store() { return std::make_unique<VdirReminders>(root(), l10n); }

    // Makes an unsaved reminder due at 10:30 on the given day of December 2026. The day must lie
    // between 1 and 31.
    static Reminder reminderIn(const QString& list, const QString& title, int day)
    {
        Reminder reminder;
        reminder.calendarIdentifier = list;
        reminder.title = title;
        // The default QTimeZone names no zone, so the due date is a floating time: day 3 reaches
        // the server as 20261203T103000, with no Z.
        reminder.dueDateComponents = DueDateComponents{2026, 12, day, 10, 30, 0, QTimeZone()};
        return reminder;
    }

private Q_SLOTS:
    // Qt Test calls this before the first test, and a failed check here keeps all the tests from
    // running.
    void initTestCase()
    {
        // A proxy from the caller's environment would take requests meant for the server on this
        // machine. Both spellings are cleared, as programs differ in which they read, and child
        // processes such as curl inherit the result.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        QVERIFY2(keyring.start(), qPrintable(keyring.errorString()));
        server.addUser(alice, alicePassword);
        server.addUser(QStringLiteral("bob"), QStringLiteral("bob-secret-2"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.makeCalendar(tasksPath, QStringLiteral("Tasks"), {QStringLiteral("VTODO")}, alice,
                                    alicePassword));
        // A calendar for events alone gives the discovery test something it must leave out.
        QVERIFY(server.makeCalendar(QStringLiteral("/alice/events/"), QStringLiteral("Events"),
                                    {QStringLiteral("VEVENT")}, alice, alicePassword));
        // Also creates root() on the way. The folder has to be there before the store is asked for
        // the list "tasks".
        QDir().mkpath(folder());
    }

    // Only the server's root is given, so the principal and the lists have to be found from there.
    // The names are checked by containment, so further lists of the same user do no harm.
    void discoveryFindsTheTaskListsFromTheServerRoot()
    {
        DavClient client(server.root(), alice, alicePassword, server.certificates());
        const DiscoveryResult found = discoverLists(client, serverAddress(server.root().toString()));
        QCOMPARE(found.failure, DavFailure::None);
        QCOMPARE(found.principal.path(), QStringLiteral("/alice/"));
        QStringList names;
        for (const DiscoveredList& list : found.lists) {
            names.append(list.name);
            // If the list were missing, the checks in this branch would simply not run; the
            // containment check after the loop catches that.
            if (list.name == QStringLiteral("Tasks")) {
                QCOMPARE(list.url.path(), tasksPath);
                QVERIFY(list.writable);
            }
        }
        // The events calendar holds no to-dos and is no list.
        QVERIFY(names.contains(QStringLiteral("Tasks")));
        QVERIFY(!names.contains(QStringLiteral("Events")));
    }

    // Each row gives the text as typed, the address it must turn into, and whether a client may
    // connect to it.
    void addressesTypedByUsers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("bare host means https") << "dav.example.org"
                                               << "https://dav.example.org/" << true;
        QTest::newRow("path gets its slash") << "https://cloud.example.org/remote.php/dav"
                                             << "https://cloud.example.org/remote.php/dav/" << true;
        // Turning text into an address and permitting it are separate steps: this one is still
        // completed and returned, and only the second step says no.
        QTest::newRow("plain http beyond this machine") << "http://dav.example.org/"
                                                        << "http://dav.example.org/" << false;
        QTest::newRow("plain http to 127.0.0.1") << "http://127.0.0.1:5232"
                                                 << "http://127.0.0.1:5232/" << true;
        QTest::newRow("plain http to ::1") << "http://[::1]:5232/"
                                           << "http://[::1]:5232/" << true;
        QTest::newRow("plain http to localhost") << "http://localhost:5232/"
                                                 << "http://localhost:5232/" << true;
        QTest::newRow("user info dropped") << "https://bob:pw@dav.example.org/"
                                           << "https://dav.example.org/" << true;
        // The empty text stands for an empty address, which is what QUrl::toString gives when
        // nothing usable came out.
        QTest::newRow("not a web address") << "ftp://dav.example.org/"
                                           << "" << false;
    }

    void addressesTypedByUsers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        const QUrl url = serverAddress(typed);
        QCOMPARE(url.toString(), address);
        QCOMPARE(DavClient::allowedAddress(url), allowed);
    }

    // The address belongs to a range reserved for documentation. The request count of 0 shows that
    // the refusal came before anything was sent, not from a connection that failed.
    void plainHttpBeyondThisMachineIsNeverSent()
    {
        DavClient client(QUrl(QStringLiteral("http://192.0.2.1/")), alice, alicePassword);
        const DavReply reply = client.send("PROPFIND", QUrl(QStringLiteral("http://192.0.2.1/")));
        QCOMPARE(reply.failure, DavFailure::Refused);
        QCOMPARE(client.requestCount(), 0);
    }

    void anUntrustedCertificateIsRefusedWithItsReason()
    {
        DavClient client(server.root(), alice, alicePassword); // the system's authorities only
        const DavReply reply = client.send("PROPFIND", server.url(tasksPath), QByteArray(), {}, 0);
        QCOMPARE(reply.failure, DavFailure::Tls);
        // The dot accepts both "self-signed" and "self signed", as the wording depends on the TLS
        // library.
        QVERIFY2(reply.detail.contains(QRegularExpression(QStringLiteral("self.signed"),
                                                          QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(reply.detail));
        // The same refusal through a whole round, again without the server's certificates. The
        // text shown to the user has to carry the reason along, not just say that the connection
        // failed.
        const AccountRoundResult result = runAccountRound(roundFor(folder()));
        QCOMPARE(result.failure, DavFailure::Tls);
        QCOMPARE(serverFailureText(l10n, QStringLiteral("127.0.0.1"), result.failure, result.detail),
                 QStringLiteral("The secure connection to 127.0.0.1 was refused: ") + result.detail);
    }

    // The steps build on one another: each starts from the state in which the last round left the
    // two sides. At the end both are empty again.
    void addRenameCompleteAndDeleteInBothDirections()
    {
        auto reminders = store();
        QVERIFY(reminders->calendar(QStringLiteral("tasks")));

        // Made here: it reaches the server.
        Reminder made = reminderIn(QStringLiteral("tasks"), QStringLiteral("Buy milk"), 3);
        // save returns an error text that is empty on success. Comparing it with an empty string
        // makes a failing test print the reason.
        QCOMPARE(reminders->save(made), QString());
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        QHash<QString, Fields> there = serverTodos(tasksPath);
        QCOMPARE(there.size(), 1);
        QCOMPARE(there.value(made.calendarItemIdentifier).summary, QStringLiteral("Buy milk"));
        QCOMPARE(there.value(made.calendarItemIdentifier).due, QStringLiteral("20261203T103000"));

        // Renamed and ticked here.
        made.title = QStringLiteral("Buy oat milk");
        QCOMPARE(reminders->save(made), QString());
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        QCOMPARE(serverTodos(tasksPath).value(made.calendarItemIdentifier).summary,
                 QStringLiteral("Buy oat milk"));
        made.completed = true;
        QCOMPARE(reminders->save(made), QString());
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        QCOMPARE(serverTodos(tasksPath).value(made.calendarItemIdentifier).status,
                 QStringLiteral("COMPLETED"));

        // Deleted here.
        QCOMPARE(reminders->remove(made), QString());
        AccountRoundResult result = sync(folder());
        QCOMPARE(result.failure, DavFailure::None);
        // A round reports on each of its lists, and here there is one. value(0) gives a default
        // result if the list of results is empty, so the check fails instead of reading past the
        // end.
        QCOMPARE(result.lists.value(0).removedOnServer, 1);
        QVERIFY(serverTodos(tasksPath).isEmpty());

        // Made on the server by a second client.
        const QString itemPath = tasksPath + QStringLiteral("from-phone.ics");
        // If-None-Match with * lets the upload succeed only if no such item exists yet, so it
        // really is a new one. The later uploads to the same path leave this out because they
        // replace the item.
        RadicaleServer::Answer put =
            server.request("PUT", itemPath, alice, alicePassword,
                           todoText(QStringLiteral("phone-1"), QStringLiteral("Call Ann"),
                                    QStringLiteral("20261205T090000Z")),
                           {{"Content-Type", "text/calendar"}, {"If-None-Match", "*"}});
        QCOMPARE(put.status, 201);
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        // The store object was made before the round wrote this file, so it has to notice a change
        // made in its folder by someone else.
        CalendarItem item = reminders->calendarItem(QStringLiteral("phone-1"));
        QCOMPARE(item.kind, CalendarItem::Kind::Reminder);
        QCOMPARE(item.reminder.title, std::optional<QString>(QStringLiteral("Call Ann")));
        QCOMPARE(item.reminder.calendarIdentifier, QStringLiteral("tasks"));

        // Renamed there, then ticked there.
        put = server.request("PUT", itemPath, alice, alicePassword,
                             todoText(QStringLiteral("phone-1"), QStringLiteral("Call Ann back"),
                                      QStringLiteral("20261205T090000Z")),
                             {{"Content-Type", "text/calendar"}});
        QCOMPARE(put.status, 201);
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        QCOMPARE(reminders->calendarItem(QStringLiteral("phone-1")).reminder.title,
                 std::optional<QString>(QStringLiteral("Call Ann back")));
        put = server.request("PUT", itemPath, alice, alicePassword,
                             todoText(QStringLiteral("phone-1"), QStringLiteral("Call Ann back"),
                                      QStringLiteral("20261205T090000Z"), true),
                             {{"Content-Type", "text/calendar"}});
        // This round brings over a status set only on the server, which the store then has to
        // report as completed.
        QCOMPARE(sync(folder()).failure, DavFailure::None);
        QVERIFY(reminders->calendarItem(QStringLiteral("phone-1")).reminder.completed);

        // Deleted there.
        QCOMPARE(server.request("DELETE", itemPath, alice, alicePassword).status, 200);
        result = sync(folder());
        QCOMPARE(result.failure, DavFailure::None);
        QCOMPARE(result.lists.value(0).removedLocally, 1);
        QCOMPARE(reminders->calendarItem(QStringLiteral("phone-1")).kind, CalendarItem::Kind::Absent);
        QCOMPARE(fileCount(folder()), 0);
    }

    // A repeating to-do reaches the server with its RRULE and DTSTART; moved on to its next
    // occurrence it keeps its UID; one a phone made with a rule of its own comes back as written.
    void aRepeatingTodoGoesBothWays()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/repeating");
        QDir().mkpath(local);
        auto reminders = store();
        Reminder standup = reminderIn(QStringLiteral("repeating"), QStringLiteral("Standup"), 1);
        // This due date has a zone, UTC, so the expected texts below end in Z. 1 December 2026 is
        // a Tuesday and so fits the weekday rule.
        standup.dueDateComponents = DueDateComponents{2026, 12, 1, 8, 15, 0, QTimeZone::utc()};
        standup.recurrence = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        QCOMPARE(reminders->save(standup), QString());
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        Fields there = serverTodos(collection).value(standup.calendarItemIdentifier);
        QCOMPARE(there.rrule, QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
        // The reminder was given only a due date, so DTSTART has to be added when it is written.
        // The repetition is counted from it.
        QCOMPARE(there.start, QStringLiteral("20261201T081500Z"));
        QCOMPARE(there.due, QStringLiteral("20261201T081500Z"));

        // Moves the series on by one day to Wednesday the 2nd, as ticking off one occurrence
        // would. The single item expected afterwards shows that the same to-do was updated and no
        // second one was made.
        standup.dueDateComponents = DueDateComponents{2026, 12, 2, 8, 15, 0, QTimeZone::utc()};
        QCOMPARE(reminders->save(standup), QString());
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        QCOMPARE(serverTodos(collection).size(), 1);
        there = serverTodos(collection).value(standup.calendarItemIdentifier);
        QCOMPARE(there.start, QStringLiteral("20261202T081500Z"));
        QCOMPARE(there.due, QStringLiteral("20261202T081500Z"));
        QCOMPARE(there.status, QStringLiteral("NEEDS-ACTION"));

        // BYSETPOS=-1 over the weekdays means the last weekday of the month. The excluded date, 29
        // January 2027, is such a day: a Friday, with the 30th and 31st on a weekend.
        const QByteArray phone =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Phone//EN\r\nBEGIN:VTODO\r\nUID:phone-bins\r\n"
            "DTSTAMP:20260101T000000Z\r\nSUMMARY:Bins\r\nDTSTART:20261225T060000Z\r\nDUE:20261225T060000Z\r\n"
            "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\nEXDATE:20270129T060000Z\r\n"
            "END:VTODO\r\nEND:VCALENDAR\r\n";
        QCOMPARE(server
                     .request("PUT", collection + QStringLiteral("bins.ics"), alice, alicePassword, phone,
                              {{"Content-Type", "text/calendar"}, {"If-None-Match", "*"}})
                     .status,
                 201);
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        CalendarItem bins = reminders->calendarItem(QStringLiteral("phone-bins"));
        QCOMPARE(bins.reminder.recurrence, QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"));
        // 31 December 2026 is a Thursday and the last weekday of its month, so this is an
        // occurrence the rule itself yields.
        bins.reminder.dueDateComponents = DueDateComponents{2026, 12, 31, 6, 0, 0, QTimeZone::utc()};
        QCOMPARE(reminders->save(bins.reminder), QString());
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        there = serverTodos(collection).value(QStringLiteral("phone-bins"));
        // Only the due date was edited here. The rule and the excluded date must come back as the
        // phone wrote them, while DTSTART moves along with the due date.
        QCOMPARE(there.rrule, QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"));
        QCOMPARE(there.exdate, QStringLiteral("20270129T060000Z"));
        QCOMPARE(there.start, QStringLiteral("20261231T060000Z"));
        QCOMPARE(there.due, QStringLiteral("20261231T060000Z"));
    }

    void aSecondClientSeesExactlyWhatWeWrote()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/second");
        QDir().mkpath(local);
        auto reminders = store();
        // The title has characters of two, three and four bytes in UTF-8. The last one takes two
        // units in a QString, so a slip in any conversion would show.
        Reminder reminder = reminderIn(QStringLiteral("second"), QStringLiteral("Æble — pie 🍎"), 7);
        QCOMPARE(reminders->save(reminder), QString());
        QCOMPARE(sync(local, collection).failure, DavFailure::None);

        // curl, as any other client, with the test's certificate.
        QProcess curl;
        // Without a body this PROPFIND asks for the general properties, and depth 1 lists the
        // items along with the collection. The answer is needed only for the item's address, since
        // the server's file name is not assumed.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("--cacert"), server.certificatePath(),
                    QStringLiteral("-u"), alice + u':' + alicePassword, QStringLiteral("-X"),
                    QStringLiteral("PROPFIND"), QStringLiteral("-H"), QStringLiteral("Depth: 1"),
                    server.url(collection).toString()});
        QVERIFY(curl.waitForFinished(30000));
        // The namespace prefix is optional, so both <href> and <D:href> match. The collection's
        // own address ends in a slash and is passed over because the pattern asks for .ics.
        static const QRegularExpression ics(QStringLiteral("<(?:\\w+:)?href>([^<]+\\.ics)</(?:\\w+:)?href>"));
        const QRegularExpressionMatch href = ics.match(QString::fromUtf8(curl.readAllStandardOutput()));
        QVERIFY(href.hasMatch());
        // The same process object is used again, which works because the first run has finished
        // and its output has been read.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("--cacert"), server.certificatePath(),
                    QStringLiteral("-u"), alice + u':' + alicePassword,
                    server.url(href.captured(1)).toString()});
        QVERIFY(curl.waitForFinished(30000));
        const QByteArray fetched = curl.readAllStandardOutput();
        const QStringList files = QDir(local).entryList({QStringLiteral("*.ics")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(local + u'/' + files.constFirst());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Fields> ours = fieldsOf(file.readAll());
        QVERIFY(ours);
        // Compared by fields and not byte by byte, as the server may write the same to-do in
        // another form.
        QCOMPARE(fieldsOf(fetched), ours);
        // Guards against both sides having lost the same characters, which the comparison above
        // would not notice.
        QCOMPARE(ours->summary, QStringLiteral("Æble — pie 🍎"));
    }

    // Covers both kinds of conflict: c1 is changed in different fields on the two sides and c2 in
    // the same field. Different fields are combined; for the same field the server's value stands.
    void aConflictKeepsTheServersFieldsAndReappliesOurs()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/conflict");
        QDir().mkpath(local);
        const QString itemPath = collection + QStringLiteral("c1.ics");
        QCOMPARE(server
                     .request("PUT", itemPath, alice, alicePassword,
                              todoText(QStringLiteral("c1"), QStringLiteral("Water plants"),
                                       QStringLiteral("20261210T080000Z")),
                              {{"Content-Type", "text/calendar"}})
                     .status,
                 201);
        QCOMPARE(server
                     .request("PUT", collection + QStringLiteral("c2.ics"), alice, alicePassword,
                              todoText(QStringLiteral("c2"), QStringLiteral("Pay rent"),
                                       QStringLiteral("20261210T080000Z")),
                              {{"Content-Type", "text/calendar"}})
                     .status,
                 201);
        // This round gives both sides a common starting point. Without it there would be nothing
        // to tell which side changed which field.
        QCOMPARE(sync(local, collection).failure, DavFailure::None);

        auto reminders = store();
        // Here the title changes; there, meanwhile, the due date; and both change c2's title.
        Reminder c1 = reminders->calendarItem(QStringLiteral("c1")).reminder;
        c1.title = QStringLiteral("Water the plants");
        QCOMPARE(reminders->save(c1), QString());
        Reminder c2 = reminders->calendarItem(QStringLiteral("c2")).reminder;
        c2.title = QStringLiteral("Pay rent (ours)");
        QCOMPARE(reminders->save(c2), QString());
        // The title is still the old one and only the due date moves, from the 10th to the 11th.
        // The merged to-do must therefore have our title and this date.
        server.request("PUT", itemPath, alice, alicePassword,
                       todoText(QStringLiteral("c1"), QStringLiteral("Water plants"),
                                QStringLiteral("20261211T080000Z")),
                       {{"Content-Type", "text/calendar"}});
        // The title is changed here as well, so for this item one of the two edits has to give
        // way.
        server.request("PUT", collection + QStringLiteral("c2.ics"), alice, alicePassword,
                       todoText(QStringLiteral("c2"), QStringLiteral("Pay rent (theirs)"),
                                QStringLiteral("20261210T080000Z")),
                       {{"Content-Type", "text/calendar"}});

        // Both sides changed both items since they last agreed: merged field by field.
        AccountRoundResult result = sync(local, collection);
        QCOMPARE(result.failure, DavFailure::None);
        QVERIFY(result.lists.value(0).conflicts >= 1);
        const QHash<QString, Fields> there = serverTodos(collection);
        QCOMPARE(there.value(QStringLiteral("c1")).summary, QStringLiteral("Water the plants"));
        QCOMPARE(there.value(QStringLiteral("c1")).due, QStringLiteral("20261211T080000Z"));
        QCOMPARE(there.value(QStringLiteral("c2")).summary, QStringLiteral("Pay rent (theirs)"));
        // Checks the remaining fields too, and that the merged result was written back here as
        // well as uploaded.
        QCOMPARE(localTodos(local), there);
    }

    // Puts a foreign change between a round's listing of the server and its upload of the same
    // item. Forty other edits keep the round busy long enough for that.
    void anUploadMeetingAChangedItemGets412AndMerges()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/precondition");
        QDir().mkpath(local);
        auto reminders = store();
        QList<Reminder> items;
        for (int i = 0; i < 40; ++i) {
            Reminder reminder =
                reminderIn(QStringLiteral("precondition"), QStringLiteral("Item %1").arg(i), 9);
            // Three digits with leading zeros give a000 to a039, so the order by name is the order
            // by number. The item called zzz sorts after them all and is meant to be uploaded
            // last.
            reminder.calendarItemIdentifier = QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(reminders->save(reminder), QString());
            items.append(reminder);
        }
        Reminder last = reminderIn(QStringLiteral("precondition"), QStringLiteral("Old title"), 10);
        last.calendarItemIdentifier = QStringLiteral("zzz");
        QCOMPARE(reminders->save(last), QString());
        QCOMPARE(sync(local, collection).failure, DavFailure::None);

        // Everything changes here; the last item also changes there, but only after the round
        // has listed the server, so only If-Match can tell.
        for (Reminder& reminder : items) {
            reminder.title = *reminder.title + QStringLiteral(" (edited)");
            QCOMPARE(reminders->save(reminder), QString());
        }
        last.title = QStringLiteral("New title");
        QCOMPARE(reminders->save(last), QString());
        const QString firstItem = server.collectionFolder(collection) + QStringLiteral("a000.ics");
        // The time of the server's own file serves as a signal: once it changes, the first upload
        // has arrived, so the listing must already be over.
        const QDateTime before = QFileInfo(firstItem).lastModified();
        AccountRoundResult result;
        // The round needs a thread of its own because this one plays the second client meanwhile.
        // The lambda writes to result by reference, so result may be read only after wait has
        // returned.
        QThread* round = QThread::create(
            [&] { result = runAccountRound(roundFor(local, collection), server.certificates()); });
        round->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(firstItem).lastModified() != before, 60000);
        const RadicaleServer::Answer theirs = server.request(
            "PUT", collection + QStringLiteral("zzz.ics"), alice, alicePassword,
            todoText(QStringLiteral("zzz"), QStringLiteral("Old title"), QStringLiteral("20261220T080000Z")),
            {{"Content-Type", "text/calendar"}});
        // Confirms that the foreign edit was stored; otherwise the round would meet no conflict
        // and the checks below would say nothing.
        QCOMPARE(theirs.status, 201);
        QVERIFY(round->wait(120000));
        delete round;

        QCOMPARE(result.failure, DavFailure::None);
        // Exactly one: the forty other items were not touched on the server, so their uploads must
        // pass without a merge.
        QCOMPARE(result.lists.value(0).conflicts, 1);
        const QHash<QString, Fields> there = serverTodos(collection);
        QCOMPARE(there.value(QStringLiteral("zzz")).summary, QStringLiteral("New title"));
        // Title and due date were changed on different sides, so both edits survive in one to-do.
        QCOMPARE(there.value(QStringLiteral("zzz")).due, QStringLiteral("20261220T080000Z"));
        QCOMPARE(there.value(QStringLiteral("a039")).summary, QStringLiteral("Item 39 (edited)"));
        QCOMPARE(localTodos(local), there);
    }

    // A refused sign-in must be told once, be remembered on disk and keep later rounds from trying
    // the same password again.
    void aWrongPasswordMarksTheAccountAndStopsRetrying()
    {
        CalDavAccounts accounts(home.filePath(QStringLiteral("wrong/accounts.json")), root());
        AccountKeyring passwords;
        CalDavAccount account;
        account.server = server.root();
        account.user = alice;
        // The account file and the keyring entry are tied together by this id, so the password
        // below is stored under the same one.
        account.id = CalDavAccounts::accountId(account.server, alice);
        account.lists.append({server.url(tasksPath), QStringLiteral("Tasks"), QStringLiteral("tasks"), true});
        QCOMPARE(accounts.put(account), QString());
        // Waits until the keyring has the password, as the round reads it from there.
        QCOMPARE(passwords.storeAndWait(account.id, QStringLiteral("not-the-password")), QString());

        CalDavSync sync(accounts, passwords, l10n, home.filePath(QStringLiteral("wrong/state")));
        // Has to come before the round. Without these certificates the connection itself would be
        // refused, and the sign-in would never be tried.
        sync.setExtraCaCertificates(server.certificates());
        // The spies are connected before syncNow, so no signal of the round can be missed.
        QSignalSpy messages(&sync, &CalDavSync::message);
        QSignalSpy rounds(&sync, &CalDavSync::roundFinished);
        sync.syncNow();
        QVERIFY(rounds.wait(30000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Sign-in to 127.0.0.1 failed"));
        QVERIFY(accounts.account(account.id)->signInFailed);
        // A second object reads the same file, which shows that the mark was saved and is not only
        // held in memory.
        CalDavAccounts reread(home.filePath(QStringLiteral("wrong/accounts.json")), root());
        QVERIFY(reread.account(account.id)->signInFailed);

        // No more tries until the user signs in again.
        sync.syncNow();
        QVERIFY(rounds.wait(30000));
        // The second round still ends with its signal but has no result, because the marked
        // account was left out. The message count staying at 1 shows that the user is not told
        // again.
        QVERIFY(rounds.at(1).at(0).value<QList<AccountRoundResult>>().isEmpty());
        QCOMPARE(messages.size(), 1);

        // Signing in again with the right password clears the mark.
        const AccountSetupResult again =
            addAccount(accounts, passwords, l10n, server.root().toString(), alice, alicePassword,
                       QStringLiteral("Tasks"), server.certificates());
        QCOMPARE(again.error, QString());
        QVERIFY(!accounts.account(account.id)->signInFailed);
        // This is the folder the account was already linked to, so signing in again did not make a
        // second folder for the same list.
        QCOMPARE(again.chosenFolder, QStringLiteral("tasks"));
    }

    void theServerStoppedMidRoundLosesAndDoublesNothing()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/queued");
        QDir().mkpath(local);
        auto reminders = store();
        QSet<QString> uids;
        for (int i = 0; i < 120; ++i) {
            // 1 + i % 28 keeps the day within the month: item 27 falls on the 28th, item 28 on the
            // 1st again, and item 119 on the 8th.
            Reminder reminder =
                reminderIn(QStringLiteral("queued"), QStringLiteral("Item %1").arg(i), 1 + i % 28);
            QCOMPARE(reminders->save(reminder), QString());
            uids.insert(reminder.calendarItemIdentifier);
        }

        CalDavAccounts accounts(home.filePath(QStringLiteral("queued/accounts.json")), root());
        AccountKeyring passwords;
        CalDavAccount account;
        account.server = server.root();
        account.user = alice;
        // Other tests use the same server and user and would get the same id. The suffix gives
        // this account a keyring entry of its own.
        account.id = CalDavAccounts::accountId(account.server, alice) + QStringLiteral("#queued");
        account.lists.append(
            {server.url(collection), QStringLiteral("Queued"), QStringLiteral("queued"), true});
        QCOMPARE(accounts.put(account), QString());
        QCOMPARE(passwords.storeAndWait(account.id, alicePassword), QString());

        {
            // The inner scope ends this object before the server comes back, as if the app had
            // been closed, and its planned retry goes with it. Only the account file, the keyring
            // and the state folder carry over.
            CalDavSync sync(accounts, passwords, l10n, home.filePath(QStringLiteral("queued/state")));
            sync.setExtraCaCertificates(server.certificates());
            QSignalSpy rounds(&sync, &CalDavSync::roundFinished);
            QSignalSpy messages(&sync, &CalDavSync::message);
            sync.syncNow();
            // Pull the plug once part of the list is up.
            QTRY_VERIFY_WITH_TIMEOUT(fileCount(server.collectionFolder(collection)) >= 10, 60000);
            // At least ten of the 120 items are up by now. One more may have been stored without
            // its answer getting back, and the next start must recognise it and not upload it
            // twice.
            server.stop();
            QVERIFY(rounds.wait(60000));
            const AccountRoundResult result = rounds.at(0).at(0).value<QList<AccountRoundResult>>().value(0);
            QCOMPARE(result.failure, DavFailure::Unreachable);
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages.at(0).at(0).toString().startsWith(
                QStringLiteral("127.0.0.1 cannot be reached now")));
            QCOMPARE(sync.consecutiveFailures(), 1); // a retry is planned
            QCOMPARE(fileCount(local), 120);         // nothing lost here
            // Shows that the server really stopped in the middle; with all 120 uploaded the test
            // would prove nothing.
            QVERIFY(fileCount(server.collectionFolder(collection)) < 120);
        }

        // The app starts again with the server back: the rest goes up, nothing twice.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Uses the same state folder as the first object, so it continues from what the broken
        // round had recorded.
        CalDavSync restarted(accounts, passwords, l10n, home.filePath(QStringLiteral("queued/state")));
        restarted.setExtraCaCertificates(server.certificates());
        QSignalSpy rounds(&restarted, &CalDavSync::roundFinished);
        restarted.syncNow();
        QVERIFY(rounds.wait(120000));
        QCOMPARE(rounds.at(0).at(0).value<QList<AccountRoundResult>>().value(0).failure, DavFailure::None);
        // Counted as files, because a second copy with the same UID would not show in the hash
        // read below.
        QCOMPARE(fileCount(server.collectionFolder(collection)), 120);
        const QHash<QString, Fields> there = serverTodos(collection);
        // The UIDs must be exactly those saved at the start, so no item was lost or given a new
        // identity on the way.
        QCOMPARE(QSet<QString>(there.keyBegin(), there.keyEnd()), uids);
        QCOMPARE(localTodos(local), there);
        QCOMPARE(fileCount(local), 120);
    }

    void aListOfFiveHundredTodos()
    {
        // Another client filled the list while the server was down for maintenance.
        const QString collection = freshList();
        // The files are put straight into the collection's folder, which takes the place of 500
        // separate uploads.
        server.stop();
        QHash<QString, Fields> made;
        for (int i = 0; i < 500; ++i) {
            const QString uid = QStringLiteral("bulk-%1").arg(i);
            const QByteArray text =
                todoText(uid, QStringLiteral("Bulk %1").arg(i), QStringLiteral("20261201T100000Z"));
            // The file object goes out of scope with each pass, which writes out and closes the
            // file before the server starts.
            QFile file(server.collectionFolder(collection) + uid + QStringLiteral(".ics"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            made.insert(uid, *fieldsOf(text));
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        // The folder is not created here, so the first round has to make it.
        const QString local = home.filePath(QStringLiteral("device/bulk"));
        const AccountRoundResult first = sync(local, collection);
        QCOMPARE(first.failure, DavFailure::None);
        QCOMPARE(first.lists.value(0).downloaded, 500);
        QCOMPARE(localTodos(local), made);
        QCOMPARE(serverTodos(collection), made);

        // Nothing changed: one request, and no item comes over the wire.
        const AccountRoundResult idle = sync(local, collection);
        QCOMPARE(idle.failure, DavFailure::None);
        // An unchanged list has to be recognised from a single answer, without going through its
        // 500 items.
        QCOMPARE(idle.requests, 1);
        QCOMPARE(idle.itemsFetched, 0);

        // One change there among the 500 brings exactly that one item.
        server.request("PUT", collection + QStringLiteral("bulk-250.ics"), alice, alicePassword,
                       todoText(QStringLiteral("bulk-250"), QStringLiteral("Changed"),
                                QStringLiteral("20261201T100000Z")),
                       {{"Content-Type", "text/calendar"}});
        const AccountRoundResult one = sync(local, collection);
        QCOMPARE(one.itemsFetched, 1);
        QCOMPARE(localTodos(local).value(QStringLiteral("bulk-250")).summary, QStringLiteral("Changed"));
    }

    void aRoundKilledWhileWritingUploadsNothingAgain()
    {
        // Another client filled the list while the server was down.
        const QString collection = freshList();
        server.stop();
        constexpr int count = 400;
        for (int i = 0; i < count; ++i) {
            const QString uid = QStringLiteral("killed-%1").arg(i);
            QFile file(server.collectionFolder(collection) + uid + QStringLiteral(".ics"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(todoText(uid, QStringLiteral("Item %1").arg(i), QStringLiteral("20261201T100000Z")));
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        // The first round is killed while it writes the items here.
        const QString local = home.filePath(QStringLiteral("device/killed"));
        // The round runs in a process of its own so that it can be cut off at any point, with no
        // destructor or other cleanup getting a chance to run.
        QProcess round;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password is passed in the environment because command-line arguments show up in the
        // system's list of processes.
        environment.insert(QStringLiteral("BRISVALE_TEST_PASSWORD"), alicePassword);
        round.setProcessEnvironment(environment);
        round.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The build supplies the runner's path as a string. The arguments are the server, the
        // user, the collection, the local folder, its state file and the certificate to accept.
        round.start(QStringLiteral(CALDAV_ROUND_RUNNER),
                    {server.root().toString(), alice, server.url(collection).toString(), local,
                     stateOf(local), server.certificatePath()});
        QVERIFY(round.waitForStarted());
        QDeadlineTimer deadline(120000);
        // Waits for 40 of the 400 files. It also ends if the round stops by itself or two minutes
        // pass, and the short sleep lets the kill come well before the last file.
        while (fileCount(local) < 40 && round.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(2);
        round.kill();
        QVERIFY(round.waitForFinished(30000));
        // A normal exit would mean that the round had finished before the kill, and then nothing
        // was interrupted.
        QCOMPARE(round.exitStatus(), QProcess::CrashExit);
        const int written = fileCount(local);
        QVERIFY2(written >= 40 && written < count, qPrintable(QString::number(written)));

        // Meanwhile half the items are deleted there.
        server.stop();
        // Removes the even numbers from 0 to 398, which leaves the 200 odd ones.
        for (int i = 0; i < count; i += 2)
            QVERIFY(
                QFile::remove(server.collectionFolder(collection) + QStringLiteral("killed-%1.ics").arg(i)));
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        // The files the killed round wrote are the server's, not new ones of ours.
        const AccountRoundResult next = sync(local, collection);
        QCOMPARE(next.failure, DavFailure::None);
        // Suppose killed-0 was written here before the kill and has since gone from the server. If
        // it were taken for a new local to-do it would be uploaded again, and the deletion undone.
        QCOMPARE(next.lists.value(0).uploaded, 0);
        QCOMPARE(fileCount(server.collectionFolder(collection)), count / 2);
        QCOMPARE(fileCount(local), count / 2);
        QCOMPARE(localTodos(local), serverTodos(collection));
    }

    void aFailedListingNeverDeletes()
    {
        const QString collection = freshList();
        const QString local = root() + QStringLiteral("/keep");
        QDir().mkpath(local);
        server.request(
            "PUT", collection + QStringLiteral("k1.ics"), alice, alicePassword,
            todoText(QStringLiteral("k1"), QStringLiteral("Keep me"), QStringLiteral("20261210T080000Z")),
            {{"Content-Type", "text/calendar"}});
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        QCOMPARE(fileCount(local), 1);
        // The list's state is lost and the server is away: nothing is taken as gone.
        server.stop();
        // The first try still has the state, in which k1 is known from the round before; the
        // second one has lost it. In neither case may the missing answer be read as an empty list.
        QCOMPARE(sync(local, collection).failure, DavFailure::Unreachable);
        QFile::remove(stateOf(local));
        QCOMPARE(sync(local, collection).failure, DavFailure::Unreachable);
        QCOMPARE(fileCount(local), 1);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Back, with no state: the file pairs with its server item by UID instead of doubling.
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        QCOMPARE(fileCount(local), 1);
        // Together with the local count this shows that the pairing made no second copy on either
        // side.
        QCOMPARE(serverTodos(collection).size(), 1);
    }

    // The name is used for the list on the server and for the local base folder, so each row needs
    // a different one.
    void aListDeletedOnTheServerIsSaidAndItsCopiesStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("roundMeanwhile");
        QTest::newRow("a round saw it gone") << QStringLiteral("Errands") << true;
        QTest::newRow("made again before any round") << QStringLiteral("Chores") << false;
    }

    void aListDeletedOnTheServerIsSaidAndItsCopiesStay()
    {
        QFETCH(QString, name);
        QFETCH(bool, roundMeanwhile);
        const QString base = home.filePath(QStringLiteral("gone-") + name);
        const QString states = base + QStringLiteral("/state");
        CalDavAccounts accounts(base + QStringLiteral("/accounts.json"), base + QStringLiteral("/reminders"));
        AccountKeyring passwords;
        // Called twice with the same arguments: first to set the account up, later as the user
        // adding it again after the list has gone.
        const auto add = [&] {
            return addAccount(accounts, passwords, l10n, server.root().toString(), alice, alicePassword, name,
                              server.certificates(), states);
        };
        const AccountSetupResult added = add();
        QCOMPARE(added.error, QString());
        QString collection;
        // The user has further lists on this server by now, so the right one is found by the
        // folder that was chosen for it. Its path is needed for talking to the server directly.
        for (const CalDavList& list : added.account.lists)
            if (list.folder == added.chosenFolder)
                collection = list.url.path();
        QVERIFY(!collection.isEmpty());
        const QString folder = accounts.remindersRoot() + u'/' + added.chosenFolder;
        QCOMPARE(server
                     .request("PUT", collection + QStringLiteral("g1.ics"), alice, alicePassword,
                              todoText(QStringLiteral("g1"), QStringLiteral("Stays"),
                                       QStringLiteral("20261210T080000Z")),
                              {{"Content-Type", "text/calendar"}})
                     .status,
                 201);

        CalDavSync sync(accounts, passwords, l10n, states);
        sync.setExtraCaCertificates(server.certificates());
        QSignalSpy messages(&sync, &CalDavSync::message);
        QSignalSpy withdrawn(&sync, &CalDavSync::messageWithdrawn);
        QSignalSpy rounds(&sync, &CalDavSync::roundFinished);
        sync.syncNow();
        QVERIFY(rounds.wait(60000));
        QCOMPARE(fileCount(folder), 1);

        // Deletes the collection as a whole, not just the item in it. The round must tell this
        // apart from a list whose to-dos were all deleted.
        QCOMPARE(server.request("DELETE", collection, alice, alicePassword).status, 200);
        const QString gone =
            QStringLiteral("The list %1 was deleted on 127.0.0.1; its to-dos stay on this computer.")
                .arg(name);
        if (roundMeanwhile) {
            const quint64 round = sync.requestRound();
            QVERIFY(rounds.wait(60000));
            // No value means that the round has not finished, while an empty list means that it
            // had no problems. The placeholder text keeps the two apart when a check fails.
            QCOMPARE(sync.problemsOfRound(round).value_or(QStringList{QStringLiteral("unfinished")}),
                     QStringList{gone});
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), gone);
            QCOMPARE(fileCount(folder), 1);
        }

        // Adding the account again makes the list again: the copy goes up instead of going away.
        QCOMPARE(add().error, QString());
        const quint64 round = sync.requestRound();
        QVERIFY(rounds.wait(60000));
        QCOMPARE(sync.problemsOfRound(round).value_or(QStringList{QStringLiteral("unfinished")}),
                 QStringList());
        QCOMPARE(fileCount(folder), 1);
        // The to-do was deleted along with the list, so it can only have come back from the local
        // copy. The path is the old one, so the list was made again in the same place.
        QCOMPARE(serverTodos(collection).value(QStringLiteral("g1")).summary, QStringLiteral("Stays"));
        // Said once, and taken back once the round went through.
        QCOMPARE(withdrawn.size(), roundMeanwhile ? 1 : 0);
        if (roundMeanwhile)
            QCOMPARE(withdrawn.at(0).at(0).toString(), gone);
    }

    // The two rows block writing in different ways: in one no file can be added to the folder, in
    // the other only large files fail.
    void aLocalWriteThatFailsNeverDeletesOnTheServer_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only list folder") << true;
        QTest::newRow("disk full for large files") << false;
    }

    void aLocalWriteThatFailsNeverDeletesOnTheServer()
    {
        QFETCH(bool, readOnly);
        const QString collection = freshList();
        // The number of the fresh list is part of the name, so the two rows do not share a folder
        // or a state file.
        const QString local = root() + QStringLiteral("/unwritable-") + QString::number(listNumber);
        QDir().mkpath(local);
        // Uploads a to-do under its UID as the file name and returns the HTTP status; the callers
        // expect 201 both for a new item and for a replaced one.
        const auto serverPut = [&](const QString& uid, const QString& summary) {
            return server
                .request("PUT", collection + uid + QStringLiteral(".ics"), alice, alicePassword,
                         todoText(uid, summary, QStringLiteral("20261210T080000Z")),
                         {{"Content-Type", "text/calendar"}})
                .status;
        };
        QCOMPARE(serverPut(QStringLiteral("w1"), QStringLiteral("Draft")), 201);
        QCOMPARE(sync(local, collection).failure, DavFailure::None);
        QCOMPARE(fileCount(local), 1);

        // Deleted here while edited there, so the edit is to come back; and a large item is new there.
        QVERIFY(QFile::remove(local + QStringLiteral("/w1.ics")));
        QCOMPARE(serverPut(QStringLiteral("w1"), QStringLiteral("Final text")), 201);
        // 64 KiB of text is well over the limit of 16 KiB set below, while the small to-do w1
        // stays far under it.
        const QString large(64 * 1024, u'x');
        QCOMPARE(serverPut(QStringLiteral("w2"), large), 201);
        AccountRoundResult failed;
        {
            // Only the obstacle the row asks for is created. Both are removed at the end of this
            // scope, so the next round can write again.
            std::optional<ReadOnlyFolder> readOnlyFolder;
            std::optional<FileSizeLimit> fullDisk;
            if (readOnly) {
                readOnlyFolder.emplace(local);
                // If root cannot set the flag here, the test stops at this point and does not go
                // on with a folder that is still writable.
                QVERIFY(readOnlyFolder->holds());
            } else {
                fullDisk.emplace(16 * 1024);
            }
            failed = sync(local, collection);
        }
        QCOMPARE(failed.failure, DavFailure::LocalFolder);
        // The state file's path begins with the folder's path too, as it only adds .state.json, so
        // either file may be the one named.
        QVERIFY2(failed.detail.startsWith(local),
                 qPrintable(failed.detail)); // a file of the list or its state
        QCOMPARE(serverFailureText(l10n, QStringLiteral("127.0.0.1"), failed.failure, failed.detail),
                 QStringLiteral("To-dos from 127.0.0.1 could not be saved on this computer: ") +
                     failed.detail);
        // This holds for both rows. Nothing is said about w1, because it is small enough to arrive
        // when only large files fail.
        QVERIFY(!localTodos(local).contains(QStringLiteral("w2")));

        // Writable again: both arrive here, and the edit stays there.
        const AccountRoundResult next = sync(local, collection);
        QCOMPARE(next.failure, DavFailure::None);
        // After the failed round w1 is still missing here though nobody deleted the new version.
        // Counting it as a local deletion would remove the edit from the server.
        QCOMPARE(next.lists.value(0).removedOnServer, 0);
        const QHash<QString, Fields> there = serverTodos(collection);
        QCOMPARE(there.value(QStringLiteral("w1")).summary, QStringLiteral("Final text"));
        QCOMPARE(there.value(QStringLiteral("w2")).summary, large);
        QCOMPARE(localTodos(local), there);
    }

    void whatAnAccountKeepsIsTheUsersAlone()
    {
        // With this mask, files made without special care would get mode 0644 and folders 0755, so
        // the stricter modes expected below have to be set by the code itself. The mask applies to
        // the whole process and is put back before the checks.
        const mode_t umaskBefore = ::umask(022);
        const QString collection = freshList();
        QCOMPARE(server
                     .request("PUT", collection + QStringLiteral("p1.ics"), alice, alicePassword,
                              todoText(QStringLiteral("p1"), QStringLiteral("Private"),
                                       QStringLiteral("20261210T080000Z")),
                              {{"Content-Type", "text/calendar"}})
                     .status,
                 201);
        const QString base = home.filePath(QStringLiteral("private"));
        CalDavAccounts accounts(base + QStringLiteral("/config/caldav-accounts.json"),
                                base + QStringLiteral("/reminders"));
        AccountKeyring passwords;
        const AccountSetupResult added =
            addAccount(accounts, passwords, l10n, server.root().toString(), alice, alicePassword,
                       QStringLiteral("List %1").arg(listNumber), server.certificates());
        QCOMPARE(added.error, QString());
        const QString folder = accounts.remindersRoot() + u'/' + added.chosenFolder;
        // Neither of the two folders above this file exists yet, so the round has to create both,
        // and each is checked for its mode.
        const QString state =
            base + QStringLiteral("/state/caldav/") + added.chosenFolder + QStringLiteral(".json");
        AccountRound round = roundFor(folder, collection);
        // Replaces the default place beside the list folder that roundFor has filled in.
        round.lists.first().statePath = state;
        QCOMPARE(runAccountRound(round, server.certificates()).failure, DavFailure::None);
        ::umask(umaskBefore);

        // Returns the permission bits, including the set-id and sticky ones, or -1 if the path
        // cannot be read. A missing file therefore fails its check.
        const auto modeOf = [](const QString& path) {
            struct stat info
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(base + QStringLiteral("/config/caldav-accounts.json")), 0600);
        QCOMPARE(modeOf(base + QStringLiteral("/config")), 0700);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + QStringLiteral("/displayname")), 0600);
        QCOMPARE(modeOf(folder + QStringLiteral("/p1.ics")), 0600);
        QCOMPARE(modeOf(state), 0600);
        QCOMPARE(modeOf(base + QStringLiteral("/state/caldav")), 0700);
        QCOMPARE(modeOf(base + QStringLiteral("/state")), 0700);
    }

    // Looks for the password from outside: it must be found in the keyring by another program and
    // must not be in any file below home.
    void thePasswordIsInTheKeyringAndNowhereElse()
    {
        CalDavAccounts accounts(home.filePath(QStringLiteral("config/accounts.json")), root());
        AccountKeyring passwords;
        const AccountSetupResult added = addAccount(accounts, passwords, l10n, server.root().toString(),
                                                    alice, alicePassword, QString(), server.certificates());
        QCOMPARE(added.error, QString());
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                     QStringLiteral("server"), AccountKeyring::service});
        QVERIFY(lookup.waitForFinished(30000));
        QVERIFY2(lookup.readAllStandardOutput().contains(alicePassword.toUtf8()), "not in the keyring");
        // No file the app wrote holds it.
        for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            // Home is shared, so this also goes through what the earlier tests left behind,
            // including hidden files and their sync states.
            QFile file(it.next());
            // A file that cannot be opened fails the test, because its contents would otherwise go
            // unchecked.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(alicePassword.toUtf8()), qPrintable(file.fileName()));
        }
        QCOMPARE(removeAccount(accounts, passwords, l10n, server.root().toString(),
                               home.filePath(QStringLiteral("config/state"))),
                 QString());
        QVERIFY(accounts.accounts().isEmpty());
    }
};

// Provides a main with a QCoreApplication, so the tests need no display but still have the event
// loop that the signal spies wait in.
QTEST_GUILESS_MAIN(TestCalDavSync)
#include "tst_caldavsync.moc"
