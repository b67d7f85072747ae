/*
 * Runs VdirReminders against real folders: a root with one folder per list and .ics files holding
 * the to-dos. The tests play the other programs by writing iCalendar text straight to disk, then
 * read, save or remove through the database and compare the resulting bytes, file names, modes and
 * errors. init gives each test a fresh temporary home, and grantedDatabase asks for access, which
 * creates the default list that most tests write into. Further tests provoke failing writes,
 * read-only folders and changes from outside, so process limits, file modes and inotify watches
 * come into play.
 */
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "store/preferences.h"
#include "store/repeatrule.h"
#include "vdirreminders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads without text conversion, so the CRLF line ends stay visible. A file that cannot be opened
// gives an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves the function with a plain return. A failure here marks the
// test as failed but does not stop the caller. The file is truncated and written in place, so an
// existing one keeps its inode and mode.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The properties must each end in CRLF, as END:VTODO is added right after them; an empty string
// gives the smallest to-do. The fixed DTSTAMP lets a test see whether a save renewed it.
QByteArray todo(const QByteArray& uid, const QByteArray& properties)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                      "\r\nDTSTAMP:20260101T000000Z\r\n" + properties;
    return text + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// Gives names without their folder, sorted. Hidden files are left out, so a temporary or note file
// whose name starts with a dot has to be looked for separately.
QStringList icsFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
}

// The default QTimeZone is invalid and stands for no zone: the time is written without a Z and
// means the local clock wherever it is read.
DueDateComponents floating(int year, int month, int day, int hour, int minute, int second)
{
    return {year, month, day, hour, minute, second, QTimeZone()};
}

} // namespace

// QTest's data columns hold their values in QVariant, which needs the type known to the meta-type
// system. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CalendarItem::Kind)

// The inotify watches this process holds, as the kernel counts them.
int inotifyWatches()
{
    // The kernel writes one line starting with "inotify wd:" per watch into the fdinfo of an
    // inotify descriptor, so counting those lines counts the watches.
    int watches = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // The links of inotify descriptors point to no real file, and QDir lists such broken links
    // only with the System flag.
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // symLinkTarget makes the target absolute, giving something like
        // "/proc/self/fd/anon_inode:inotify", so only its end can be compared.
        if (!QFile::symLinkTarget(descriptors.filePath(fd)).endsWith(QLatin1String("anon_inode:inotify")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly))
            watches += static_cast<int>(info.readAll().count("inotify wd:"));
    }
    return watches;
}

// The strings and the temporary folder are set anew for each test and each data row; the settings
// and the language objects are shared by all of them.
class TestVdirReminders : public QObject
{
    Q_OBJECT

    MemoryDefaults defaults;
    // Members are built in the order they are declared: preferences needs defaults, and l10n below
    // needs preferences. Keep that order.
    Preferences preferences{defaults};
    // English is fixed here because tests compare texts such as "Reminders" and "Could not write "
    // literally.
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    // Held by pointer so that cleanup can delete the folder and init can make another for the next
    // test.
    std::unique_ptr<QTemporaryDir> home;
    // The folder that holds the lists, each a folder of its own.
    QString root;
    // The folder of the default list. It does not exist until access was requested.
    QString list;
    // Paths that makeReadOnly touched. cleanup has to make them writable again, or the temporary
    // folder could not be deleted.
    QStringList readOnly;

    // Gives null when access is refused, so callers check the pointer before use. The answer is
    // read right after the call, which relies on requestFullAccess calling back before it returns.
    std::unique_ptr<VdirReminders> grantedDatabase()
    {
        auto database = std::make_unique<VdirReminders>(root, l10n);
        bool granted = false;
        database->requestFullAccess([&granted](bool answer, const QString&) { granted = answer; });
        return granted ? std::move(database) : nullptr;
    }

    // Root may write anywhere a mode forbids, but not into an immutable folder.
    bool makeReadOnly(const QString& path)
    {
        // Noted before anything is changed, so that cleanup undoes the change even if a later step
        // fails.
        readOnly.append(path);
        ::chmod(QFile::encodeName(path).constData(), 0555);
        // Asks the system instead of trusting the mode just set: for root, access() still reports
        // the folder as writable with 0555.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return true;
        // The immutable flag binds root as well, but it needs chattr, the right to use it and a
        // file system that supports it.
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
        // False means the folder is still writable, and the caller cannot go on with a read-only
        // list.
        return ::access(QFile::encodeName(path).constData(), W_OK) != 0;
    }

private Q_SLOTS:
    // QTest runs this before each test function and each of its data rows. The folders below home
    // are only named here and not made, so that the first request for access finds nothing.
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        root = home->filePath(QStringLiteral("data/brisvale-reminder/reminders"));
        list = root + QStringLiteral("/reminders");
    }
    // Runs after failed tests too. The immutable flag has to go before the mode, because an
    // immutable folder refuses chmod, and both before the folder is deleted. For paths that were
    // never immutable, chattr changes nothing and its exit code is ignored.
    void cleanup()
    {
        for (const QString& path : std::as_const(readOnly)) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            ::chmod(QFile::encodeName(path).constData(), 0755);
        }
        readOnly.clear();
        home.reset();
    }

    void firstUseMakesTheFolderAndTheDefaultList()
    {
        // defaultPath must follow this variable: with it set to home/data, the result has to be
        // the same path that init put together. The other tests pass root themselves and do not
        // depend on it.
        qputenv("XDG_DATA_HOME", home->filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(VdirReminders::defaultPath(), root);
        VdirReminders database(VdirReminders::defaultPath(), l10n);
        // Creating the object is not a grant: the status stays undetermined until access is
        // requested.
        QCOMPARE(database.authorizationStatus(), RemindersDatabase::AuthorizationStatus::NotDetermined);

        // An optional tells a callback that never ran apart from one that said no. It is compared
        // without running an event loop, so the callback must come during the call.
        std::optional<bool> granted;
        QString error;
        database.requestFullAccess([&](bool answer, const QString& text) {
            granted = answer;
            error = text;
        });
        QCOMPARE(granted, true);
        QCOMPARE(error, QString());
        QCOMPARE(database.authorizationStatus(), RemindersDatabase::AuthorizationStatus::FullAccess);
        // The title of a list stands in its displayname file, while the name of the folder is its
        // identifier. That is why "Reminders" and "reminders" differ below.
        QCOMPARE(readFile(list + QStringLiteral("/displayname")), QByteArray("Reminders"));
        const QList<ReminderCalendar> lists = database.calendarsForReminders();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.at(0).identifier, QStringLiteral("reminders"));
        QCOMPARE(lists.at(0).title, QStringLiteral("Reminders"));
        QVERIFY(lists.at(0).allowsContentModifications);
        QCOMPARE(database.defaultCalendarForNewReminders()->identifier, QStringLiteral("reminders"));

        // A second request finds the lists there and makes no other.
        QDir(root).mkdir(QStringLiteral("work"));
        database.requestFullAccess([&](bool answer, const QString&) { granted = answer; });
        QCOMPARE(granted, true);
        // The default list and "work", which counts as a list although it has no displayname file.
        QCOMPARE(database.calendarsForReminders().size(), 2);
    }

    void accessIsRefusedWhenTheFolderCannotBeMade()
    {
        // A file takes the place of a parent folder of root, so making the path fails for any
        // user, root included.
        writeFile(home->filePath(QStringLiteral("data")), "a file, not a folder");
        VdirReminders database(root, l10n);
        std::optional<bool> granted;
        QString error;
        database.requestFullAccess([&](bool answer, const QString& text) {
            granted = answer;
            error = text;
        });
        QCOMPARE(granted, false);
        // The message has to name the folder that could not be made, not just say that access was
        // refused.
        QVERIFY2(error.contains(root), qPrintable(error));
        QVERIFY(database.authorizationStatus() != RemindersDatabase::AuthorizationStatus::FullAccess);
    }

    void savesOneTodoPerFile()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        Reminder reminder = database->newReminder();
        reminder.calendarIdentifier = QStringLiteral("reminders");
        // The comma and the semicolon separate values in iCalendar, so they have to be escaped in
        // the file and unescaped on reading.
        reminder.title = QStringLiteral("Timer, with; commas");
        // The seconds are not zero, so rounding the time to whole minutes would be noticed.
        reminder.dueDateComponents = floating(2026, 5, 3, 10, 0, 7);
        QCOMPARE(database->save(reminder), QString());
        // save takes the reminder by reference and fills in the identifier of a new one. That
        // identifier is both the UID in the file and the file's name.
        const QString uid = reminder.calendarItemIdentifier;
        QVERIFY(!QUuid::fromString(uid).isNull());

        QCOMPARE(icsFiles(list), QStringList{uid + QStringLiteral(".ics")});
        const QByteArray text = readFile(list + u'/' + uid + QStringLiteral(".ics"));
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        // Splitting at the line feed leaves the carriage return at the end of each line, so a line
        // ended by a bare LF fails. The empty piece after the last line end is allowed.
        const QList<QByteArray> lines = text.split('\n');
        for (const QByteArray& line : lines)
            QVERIFY(line.isEmpty() || line.endsWith('\r'));
        // The CRLF before and after the text makes these checks match a whole property line and
        // not part of another one.
        QVERIFY(text.contains("\r\nUID:" + uid.toUtf8() + "\r\n"));
        QVERIFY(text.contains("\r\nSUMMARY:Timer\\, with\\; commas\r\n"));
        QVERIFY(text.contains("\r\nDUE:20260503T100007\r\n"));
        QVERIFY(text.contains("\r\nSTATUS:NEEDS-ACTION\r\n"));
        // An open to-do must carry no completion date, since other programs may take the date
        // alone as done.
        QVERIFY(!text.contains("COMPLETED:"));
        // The times are those of the save, so only their form can be checked: eight digits, T, six
        // digits and the Z of UTC.
        static const QRegularExpression stamp(QStringLiteral("\r\nDTSTAMP:\\d{8}T\\d{6}Z\r\n"));
        static const QRegularExpression modified(QStringLiteral("\r\nLAST-MODIFIED:\\d{8}T\\d{6}Z\r\n"));
        QVERIFY(stamp.match(QString::fromUtf8(text)).hasMatch());
        QVERIFY(modified.match(QString::fromUtf8(text)).hasMatch());

        // Read back by a fresh instance, as after a restart.
        VdirReminders again(root, l10n);
        const CalendarItem item = again.calendarItem(uid);
        QCOMPARE(item.kind, CalendarItem::Kind::Reminder);
        QCOMPARE(item.reminder.title, reminder.title);
        QCOMPARE(item.reminder.dueDateComponents, reminder.dueDateComponents);
        QCOMPARE(item.reminder.calendarIdentifier, QStringLiteral("reminders"));
        QVERIFY(!item.reminder.completed);
    }

    void editKeepsTheFileAndWhatOthersWrote()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        // As todoman writes it: the name is not the UID, DUE is in UTC.
        const QString path = list + QStringLiteral("/b3a7a2da.ics");
        writeFile(path, todo("b3a7a2da@vm", "DUE;VALUE=DATE-TIME:20260503T080000Z\r\nSUMMARY:Tea\r\n"
                                            "PRIORITY:5\r\nDESCRIPTION:Green\r\nSEQUENCE:1\r\n"));

        // The lookup goes by the UID inside the file. Here the file is called b3a7a2da.ics and the
        // UID ends in "@vm", so building the file name from the UID would not find it.
        CalendarItem item = database->calendarItem(QStringLiteral("b3a7a2da@vm"));
        QCOMPARE(item.kind, CalendarItem::Kind::Reminder);
        const DueDateComponents utc{2026, 5, 3, 8, 0, 0, QTimeZone::utc()};
        QCOMPARE(item.reminder.dueDateComponents, utc);
        // Copenhagen is two hours ahead of UTC in May, so 08:00 UTC is 10:00 there.
        QCOMPARE(item.reminder.dueDateComponents->toMoment()->toDateTime(),
                 QDateTime(QDate(2026, 5, 3), QTime(10, 0), QTimeZone("Europe/Copenhagen")));

        // Saving what was read writes nothing.
        struct stat before = {};
        ::stat(QFile::encodeName(path).constData(), &before);
        QCOMPARE(database->save(item.reminder), QString());
        struct stat unchanged = {};
        ::stat(QFile::encodeName(path).constData(), &unchanged);
        // Putting a new file in the place of the old one would give the path another inode. The
        // same inode means that saving unchanged values did not replace the file.
        QCOMPARE(unchanged.st_ino, before.st_ino);

        item.reminder.title = QStringLiteral("Coffee");
        // The new due has no zone, so it is expected below without the Z that the old one had.
        item.reminder.dueDateComponents = floating(2026, 5, 3, 10, 30, 0);
        QCOMPARE(database->save(item.reminder), QString());
        QCOMPARE(icsFiles(list), QStringList{QStringLiteral("b3a7a2da.ics")});
        const QByteArray text = readFile(path);
        QVERIFY(text.contains("\r\nSUMMARY:Coffee\r\n"));
        QVERIFY(text.contains("\r\nDUE:20260503T103000\r\n"));
        QVERIFY(text.contains("\r\nPRIORITY:5\r\n"));
        QVERIFY(text.contains("\r\nDESCRIPTION:Green\r\n"));
        // iCalendar counts revisions in SEQUENCE, so the 1 in the file becomes 2. With it the
        // DTSTAMP is renewed, which the next check shows by the absence of the old one.
        QVERIFY(text.contains("\r\nSEQUENCE:2\r\n"));
        QVERIFY(!text.contains("DTSTAMP:20260101T000000Z"));
        // The old line was "DUE;VALUE=DATE-TIME:…" and the new one is "DUE:…". Both contain DUE,
        // so a count of 1 shows that the line was replaced and no second one added.
        QCOMPARE(text.count("DUE"), 1);
    }

    // A repeating item carries its RRULE with DTSTART and DUE; moving on to the next occurrence moves
    // both and keeps the same UID; a rule from elsewhere is written back as it was, with its EXDATE.
    void repeatingItemsCarryTheirRule()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        Reminder ours = database->newReminder();
        ours.calendarIdentifier = database->defaultCalendarForNewReminders()->identifier;
        ours.title = QStringLiteral("Standup");
        // 1 June 2026 is a Monday, so the first due time is itself a day of the rule set below.
        ours.dueDateComponents = DueDateComponents{2026, 6, 1, 7, 15, 0, QTimeZone::utc()};
        ours.recurrence = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        QCOMPARE(database->save(ours), QString());
        const QString path = list + u'/' + icsFiles(list).constFirst();
        QByteArray text = readFile(path);
        QVERIFY2(text.contains("\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n"), text.constData());
        // Only a due time was set. The rule counts from DTSTART, so save has to write one as well,
        // equal to the due time.
        QVERIFY2(text.contains("\r\nDTSTART:20260601T071500Z\r\n"), text.constData());
        QVERIFY(text.contains("\r\nDUE:20260601T071500Z\r\n"));
        QCOMPARE(database->calendarItem(ours.calendarItemIdentifier).reminder.recurrence, ours.recurrence);

        // The next occurrence: the same item, both moved.
        ours.dueDateComponents = DueDateComponents{2026, 6, 2, 7, 15, 0, QTimeZone::utc()};
        // Tuesday 2 June is the rule's next day. The identifier is unchanged, so this must rewrite
        // the same file and not make a second one.
        QCOMPARE(database->save(ours), QString());
        text = readFile(path);
        QCOMPARE(icsFiles(list).size(), 1);
        QVERIFY2(text.contains("\r\nDTSTART:20260602T071500Z\r\n"), text.constData());
        QVERIFY(text.contains("\r\nDUE:20260602T071500Z\r\n"));
        QCOMPARE(text.count("RRULE"), 1);

        // Stopped: the rule goes, nothing else.
        ours.recurrence.reset();
        QCOMPARE(database->save(ours), QString());
        text = readFile(path);
        QVERIFY(!text.contains("RRULE"));
        QVERIFY(text.contains("\r\nDUE:20260602T071500Z\r\n"));

        // Another client's series, an hour between start and due, a rule this app does not offer.
        const QString theirs = list + QStringLiteral("/phone.ics");
        // 1 June 2026 is the first Monday of the month and 15 June the third. The EXDATE leaves
        // out that third Monday: 06:00 UTC is 08:00 in Berlin in summer, the start time of the
        // series.
        writeFile(theirs, todo("phone-1", "SUMMARY:Bins\r\nDTSTART;TZID=Europe/Berlin:20260601T080000\r\n"
                                          "DUE;TZID=Europe/Berlin:20260601T090000\r\n"
                                          "RRULE:FREQ=MONTHLY;BYDAY=1MO,3MO\r\nEXDATE:20260615T060000Z\r\n"));
        CalendarItem item = database->calendarItem(QStringLiteral("phone-1"));
        // A rule with left-out dates is handed over as full property lines joined by a line feed,
        // whereas the app's own rule above came back without the "RRULE:" name.
        QCOMPARE(item.reminder.recurrence,
                 QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=1MO,3MO\nEXDATE:20260615T060000Z"));
        // Such a rule must be recognised as one the app does not offer, yet still be parsed, or it
        // could not be followed.
        QCOMPARE(RepeatRule::parse(*item.reminder.recurrence)->kind(), RepeatRule::Kind::Elsewhere);
        item.reminder.dueDateComponents = DueDateComponents{2026, 7, 6, 7, 0, 0, QTimeZone::utc()};
        QCOMPARE(database->save(item.reminder), QString());
        text = readFile(theirs);
        QVERIFY2(text.contains("\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO,3MO\r\n"), text.constData());
        QVERIFY(text.contains("\r\nEXDATE:20260615T060000Z\r\n"));
        // 07:00 UTC on 6 July is 09:00 in Berlin. The due time is written in the item's zone, and
        // the start moves along to 08:00, which keeps the hour between the two.
        QVERIFY2(text.contains("DUE;TZID=Europe/Berlin:20260706T090000"), text.constData());
        QVERIFY2(text.contains("DTSTART;TZID=Europe/Berlin:20260706T080000"), text.constData());

        // Dates left out in the item's zone, several to a line, and whole days: read in UTC.
        const QString other = list + QStringLiteral("/other.ics");
        writeFile(other, todo("phone-2", "SUMMARY:Gym\r\nDTSTART;TZID=Europe/Berlin:20260601T180000\r\n"
                                         "DUE;TZID=Europe/Berlin:20260601T180000\r\nRRULE:FREQ=DAILY\r\n"
                                         "EXDATE;TZID=Europe/Berlin:20260602T180000,20260603T180000\r\n"
                                         "EXDATE;VALUE=DATE:20260605\r\n"));
        const std::optional<QString> gym =
            database->calendarItem(QStringLiteral("phone-2")).reminder.recurrence;
        // 18:00 in Berlin is 16:00 UTC in June. The line with two dates becomes two EXDATE lines,
        // while the whole day stays a date because it has no time to convert.
        QCOMPARE(gym, QStringLiteral("RRULE:FREQ=DAILY\nEXDATE:20260602T160000Z\nEXDATE:20260603T160000Z\n"
                                     "EXDATE;VALUE=DATE:20260605"));
        const std::optional<RepeatRule> rule = RepeatRule::parse(*gym);
        QVERIFY(rule);
        const Moment first = Moment::fromDateTime(QDateTime(QDate(2026, 6, 1), QTime(16, 0), Qt::UTC));
        // The series starts on 1 June at 16:00 UTC, and 2 and 3 June are left out. The next due
        // time is therefore 4 June, three days or 259200 seconds later; 5 June does not matter
        // yet.
        QCOMPARE(rule->next(first, first)->due, first + 3 * 86400.0);
    }

    // What another client wrote stays as written unless its moment changed; a changed moment keeps
    // the item's zone or all-day form, and a moment of this app's own is written in UTC.
    void dueTimesKeepTheirZoneAndValueType_data()
    {
        QTest::addColumn<QByteArray>("properties");
        // An invalid date leaves the due time as it was read, so such a row shows that renaming
        // alone does not rewrite the times.
        QTest::addColumn<QDateTime>("newDue"); // invalid: only the title changes
        QTest::addColumn<QByteArrayList>("expected");
        const QByteArray berlin = "DTSTART;TZID=Europe/Berlin:20270105T090000\r\n"
                                  "DUE;TZID=Europe/Berlin:20270105T170000\r\n";
        const QByteArray allDay = "DTSTART;VALUE=DATE:20270110\r\nDUE;VALUE=DATE:20270111\r\n";
        // The times of the rows are meant in this zone, one hour ahead of UTC in January. The
        // all-day rows also expect a date to be read as midnight there.
        const QTimeZone local("Europe/Copenhagen");
        QTest::newRow("zone, renamed")
            << berlin << QDateTime()
            << QByteArrayList{"\r\nDUE;TZID=Europe/Berlin:20270105T170000\r\n",
                              "\r\nDTSTART;TZID=Europe/Berlin:20270105T090000\r\n"};
        // 18:00 in Copenhagen is handed to save as 17:00 UTC. Berlin has the same offset, so 18:00
        // must appear with the item's own TZID.
        QTest::newRow("zone, moved") << berlin << QDateTime(QDate(2027, 1, 5), QTime(18, 0), local)
                                     << QByteArrayList{"\r\nDUE;TZID=Europe/Berlin:20270105T180000\r\n"};
        QTest::newRow("all day, renamed")
            << allDay << QDateTime()
            << QByteArrayList{"\r\nDUE;VALUE=DATE:20270111\r\n", "\r\nDTSTART;VALUE=DATE:20270110\r\n"};
        // Midnight on 12 January in Copenhagen is 23:00 UTC on the 11th. The date must be taken
        // from the local day, or the item would land one day early.
        QTest::newRow("all day, another day") << allDay << QDateTime(QDate(2027, 1, 12), QTime(0, 0), local)
                                              << QByteArrayList{"\r\nDUE;VALUE=DATE:20270112\r\n"};
        // A date cannot hold 09:15, so DUE becomes a UTC time, 08:15. DTSTART has to have the same
        // value type and changes with it: midnight on 10 January is 23:00 UTC on the 9th.
        QTest::newRow("all day, given a time")
            << allDay << QDateTime(QDate(2027, 1, 11), QTime(9, 15), local)
            << QByteArrayList{"\r\nDUE:20270111T081500Z\r\n", "\r\nDTSTART:20270109T230000Z\r\n"};
        // 18:00 in Copenhagen is 17:00 UTC, the same digits as the old floating time. Only the Z
        // shows that the line was rewritten.
        QTest::newRow("floating, moved")
            << QByteArray("DUE:20270105T170000\r\n") << QDateTime(QDate(2027, 1, 5), QTime(18, 0), local)
            << QByteArrayList{"\r\nDUE:20270105T170000Z\r\n"};
        // todoman drops a task whose categories come on several lines.
        QTest::newRow("categories stay on one line")
            << QByteArray("DUE:20270105T170000Z\r\nCATEGORIES:Home,Errands\r\n") << QDateTime()
            << QByteArrayList{"\r\nCATEGORIES:Home,Errands\r\n"};
    }

    void dueTimesKeepTheirZoneAndValueType()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QDateTime, newDue);
        QFETCH(QByteArrayList, expected);
        auto database = grantedDatabase();
        QVERIFY(database);
        const QString path = list + QStringLiteral("/elsewhere.ics");
        // The time zone block puts DTSTART and RRULE lines of its own ahead of the to-do, as
        // calendar programs usually write it. The item's properties have to be found past them.
        writeFile(path,
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                  "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                  "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                  "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
                  "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                  "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                  "BEGIN:VTODO\r\nUID:elsewhere@phone\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Call\r\n" +
                      properties + "END:VTODO\r\nEND:VCALENDAR\r\n");
        CalendarItem item = database->calendarItem(QStringLiteral("elsewhere@phone"));
        QCOMPARE(item.kind, CalendarItem::Kind::Reminder);
        item.reminder.title = QStringLiteral("Call back");
        // The new moment is given in UTC, whatever form the file uses, so it is up to save to turn
        // it back into the item's zone or date.
        if (newDue.isValid())
            item.reminder.dueDateComponents = DueDateComponents::utcFromMoment(Moment::fromDateTime(newDue));
        QCOMPARE(database->save(item.reminder), QString());
        const QByteArray text = readFile(path);
        QVERIFY(text.contains("\r\nSUMMARY:Call back\r\n"));
        // Searching from the line end counts DUE lines with and without parameters, so a second
        // due line in another form would be noticed.
        QCOMPARE(text.count("\r\nDUE"), 1);
        // Most rows have no categories at all, hence at most one and not exactly one.
        QVERIFY(text.count("\r\nCATEGORIES") <= 1);
        for (const QByteArray& line : expected)
            QVERIFY2(text.contains(line), text.constData());
    }

    void readsCompletion_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("completed");
        QTest::newRow("open") << QByteArray("STATUS:NEEDS-ACTION\r\n") << false;
        // Without STATUS and COMPLETED a to-do counts as open.
        QTest::newRow("no status") << QByteArray() << false;
        QTest::newRow("done in todoman")
            << QByteArray("STATUS:COMPLETED\r\nCOMPLETED:20260101T100000Z\r\nPERCENT-COMPLETE:100\r\n")
            << true;
        // Some programs write the date without a status, and the date alone has to be enough.
        QTest::newRow("completion date only") << QByteArray("COMPLETED:20260101T100000Z\r\n") << true;
        // A cancelled to-do is read as completed, since there is nothing left to remind of.
        QTest::newRow("cancelled") << QByteArray("STATUS:CANCELLED\r\n") << true;
    }
    void readsCompletion()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, completed);
        auto database = grantedDatabase();
        QVERIFY(database);
        writeFile(list + QStringLiteral("/a.ics"), todo("a", properties));
        const CalendarItem item = database->calendarItem(QStringLiteral("a"));
        QCOMPARE(item.kind, CalendarItem::Kind::Reminder);
        QCOMPARE(item.reminder.completed, completed);
    }

    // Every to-do of every list, also one that shares its file, but no event, no damaged file and no
    // second copy of a UID.
    void listsEveryReadableTodo()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        // A second list, made by hand and without a displayname file. The to-do in it must name
        // this folder as its list.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/phone")));
        writeFile(list + QStringLiteral("/a.ics"), todo("a", "DUE:20270105T170000Z\r\n"));
        // The same UID as a.ics but without a due time, so the checks below can tell which of the
        // two was listed.
        writeFile(list + QStringLiteral("/copy-of-a.ics"), todo("a", ""));
        writeFile(root + QStringLiteral("/phone/b.ics"), todo("b", "DUE;VALUE=DATE:20270111\r\n"));
        // The first 40 bytes end within the PRODID line, before the UID, so nothing in this file
        // says whose it is.
        writeFile(list + QStringLiteral("/junk.ics"), todo("c", "").left(40));
        writeFile(list + QStringLiteral("/event.ics"),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260101T100000Z\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
        // insert replaces an earlier value of the same key. If the copy of "a" were listed after
        // the first, its missing due time would fail the check below.
        QMap<QString, Reminder> found;
        for (const Reminder& reminder : database->allReminders())
            found.insert(reminder.calendarItemIdentifier, reminder);
        // QMap gives its keys sorted, so the order in which the files are read does not matter.
        QCOMPARE(found.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(found.value(QStringLiteral("a")).calendarIdentifier, QStringLiteral("reminders"));
        QVERIFY(found.value(QStringLiteral("a")).dueDateComponents);
        QVERIFY(!found.value(QStringLiteral("a")).dueIsDate);
        QCOMPARE(found.value(QStringLiteral("b")).calendarIdentifier, QStringLiteral("phone"));
        // A due date without a time is marked as such, because the components alone would look
        // like a time at midnight.
        QVERIFY(found.value(QStringLiteral("b")).dueIsDate);
    }

    void completingWritesWhatTodoProgramsRead()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        // The 40 percent have to give way to 100, or a program that goes by PERCENT-COMPLETE would
        // still show the item as half done.
        writeFile(list + QStringLiteral("/a.ics"),
                  todo("a", "STATUS:NEEDS-ACTION\r\nPERCENT-COMPLETE:40\r\n"));
        Reminder reminder = database->calendarItem(QStringLiteral("a")).reminder;
        reminder.completed = true;
        QCOMPARE(database->save(reminder), QString());
        QFile file(list + QStringLiteral("/a.ics"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("STATUS:COMPLETED\r\n"), text.constData());
        QVERIFY2(text.contains("PERCENT-COMPLETE:100\r\n") && !text.contains("PERCENT-COMPLETE:40"),
                 text.constData());
        // The completion time is that of the save, so only its form in UTC is compared. The CRLF
        // in front keeps STATUS:COMPLETED from matching.
        QVERIFY2(QRegularExpression(QStringLiteral("\r\nCOMPLETED:\\d{8}T\\d{6}Z\r\n"))
                     .match(QString::fromLatin1(text))
                     .hasMatch(),
                 text.constData());
        QVERIFY(database->calendarItem(QStringLiteral("a")).reminder.completed);
    }

    void findsItemsByUidOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<CalendarItem::Kind>("kind");
        // Every row is looked up by the UID "item"; the rows differ in the file's name and in what
        // it holds.
        const QByteArray complete = todo("item", "SUMMARY:Tea\r\n");
        QTest::newRow("any file name")
            << QStringLiteral("upload-42.ics") << complete << CalendarItem::Kind::Reminder;
        // The file is readable and belongs to another UID, so "item" is truly absent.
        QTest::newRow("named after another uid")
            << QStringLiteral("other.ics") << todo("other", "") << CalendarItem::Kind::Absent;
        // A file that does not end in .ics is still being written by someone and must not be read,
        // even if it looks complete.
        QTest::newRow("a writer's temporary file")
            << QStringLiteral("item.ics.tmp") << complete << CalendarItem::Kind::Absent;
        QTest::newRow("hidden file") << QStringLiteral(".item.ics") << complete << CalendarItem::Kind::Absent;
        // The UID exists but belongs to an event. That is neither a reminder nor a missing one, so
        // it has a kind of its own.
        QTest::newRow("an event") << QStringLiteral("item.ics")
                                  << QByteArray(
                                         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:item\r\n"
                                         "DTSTART:20260101T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                  << CalendarItem::Kind::Other;
        // Whose it is cannot be told, so nothing missing counts as gone.
        QTest::newRow("a damaged file")
            << QStringLiteral("junk.ics") << complete.left(40) << CalendarItem::Kind::Unreadable;
    }
    void findsItemsByUidOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(CalendarItem::Kind, kind);
        auto database = grantedDatabase();
        QVERIFY(database);
        writeFile(list + u'/' + fileName, text);
        QCOMPARE(database->calendarItem(QStringLiteral("item")).kind, kind);
    }

    void aDamagedFileIsNotAGoneReminder()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        const QString path = list + QStringLiteral("/tea.ics");
        const QByteArray whole = todo("tea", "SUMMARY:Tea\r\n");
        writeFile(path, whole);
        writeFile(list + QStringLiteral("/other.ics"), todo("other", "SUMMARY:Other\r\n"));
        // Read once while whole, so that the damage below happens to a file the database has
        // already seen.
        QCOMPARE(database->calendarItem(QStringLiteral("tea")).kind, CalendarItem::Kind::Reminder);

        // The cut takes END:VCALENDAR and the tail of END:VTODO but leaves the UID line. The
        // damaged file in the table above is cut before its UID, which is why a missing item can
        // be told here and not there.
        writeFile(path, whole.left(whole.size() - 20)); // half written by a sync tool
        const CalendarItem damaged = database->calendarItem(QStringLiteral("tea"));
        QCOMPARE(damaged.kind, CalendarItem::Kind::Unreadable);
        // The message names the file, so that the user can find and repair it.
        QVERIFY2(damaged.error.contains(path), qPrintable(damaged.error));
        // Its UID is known, so other items still read, and a really missing one is gone.
        QCOMPARE(database->calendarItem(QStringLiteral("other")).kind, CalendarItem::Kind::Reminder);
        QCOMPARE(database->calendarItem(QStringLiteral("missing")).kind, CalendarItem::Kind::Absent);
        Reminder edit;
        edit.calendarItemIdentifier = QStringLiteral("tea");
        edit.calendarIdentifier = QStringLiteral("reminders");
        edit.title = QStringLiteral("Coffee");
        // Saving over a file that cannot be read would throw away whatever else it held. The save
        // is refused with the same message, and the bytes stay as they are.
        QCOMPARE(database->save(edit), damaged.error);
        QCOMPARE(readFile(path), whole.left(whole.size() - 20));

        // The state is not remembered once the file changes: the repaired file reads again, and
        // the deleted one is reported as absent, not as damaged.
        writeFile(path, whole);
        QCOMPARE(database->calendarItem(QStringLiteral("tea")).kind, CalendarItem::Kind::Reminder);
        QVERIFY(QFile::remove(path));
        QCOMPARE(database->calendarItem(QStringLiteral("tea")).kind, CalendarItem::Kind::Absent);
    }

    void findsEveryItemOfAFileBySeveralByItsUid()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        // As some servers and exports write it: many items in one file, an override of one
        // occurrence ahead of its master.
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        // Builds a bare to-do without the calendar around it, so that many of them can share one
        // file.
        const auto item = [](const QByteArray& uid, const QByteArray& properties) {
            return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + properties +
                   "END:VTODO\r\n";
        };
        text += item("first", "SUMMARY:First\r\n");
        // An override has the same UID as its master and is told apart by RECURRENCE-ID alone. It
        // stands first here, so taking the first match would give "Moved once" and not "Weekly".
        text += item("repeats", "RECURRENCE-ID:20260102T100000Z\r\nSUMMARY:Moved once\r\n");
        text += item("repeats", "SUMMARY:Weekly\r\nRRULE:FREQ=WEEKLY\r\nDUE:20260101T100000Z\r\n");
        // Thousands of items lie between the first and the last, so a search that stops early in
        // the file does not reach "last".
        for (int i = 0; i < 3000; ++i)
            text += item("many-" + QByteArray::number(i), "SUMMARY:Many\r\n");
        text += item("last", "SUMMARY:Last\r\nDUE:20260503T100007\r\n");
        text += "END:VCALENDAR\r\n";
        const QString path = list + QStringLiteral("/export.ics");
        writeFile(path, text);

        const CalendarItem last = database->calendarItem(QStringLiteral("last"));
        QCOMPARE(last.kind, CalendarItem::Kind::Reminder);
        QCOMPARE(last.reminder.title, QStringLiteral("Last"));
        QCOMPARE(last.reminder.dueDateComponents, floating(2026, 5, 3, 10, 0, 7));
        QCOMPARE(database->calendarItem(QStringLiteral("repeats")).reminder.title, QStringLiteral("Weekly"));
        QCOMPARE(database->calendarItem(QStringLiteral("many-1234")).kind, CalendarItem::Kind::Reminder);
        // After a restart too, when nothing is known of the file yet.
        VdirReminders again(root, l10n);
        QCOMPARE(again.calendarItem(QStringLiteral("last")).reminder.title, QStringLiteral("Last"));

        // An edit changes its own item only, a removal takes only its own item out.
        Reminder edit = last.reminder;
        edit.title = QStringLiteral("Renamed");
        QCOMPARE(database->save(edit), QString());
        // Removing an item must rewrite this file without it. Deleting the file would take the
        // other items along.
        QCOMPARE(database->remove(database->calendarItem(QStringLiteral("first")).reminder), QString());
        QCOMPARE(icsFiles(list), QStringList{QStringLiteral("export.ics")});
        const QByteArray after = readFile(path);
        // The file began with 3004 to-dos: "first", two for "repeats", 3000 numbered ones and
        // "last". Without "first", 3 + 3000 remain.
        QCOMPARE(after.count("BEGIN:VTODO"), 3 + 3000);
        QVERIFY(after.contains("SUMMARY:Renamed"));
        QVERIFY(after.contains("SUMMARY:Weekly"));
        QVERIFY(!after.contains("SUMMARY:First"));
        QCOMPARE(database->calendarItem(QStringLiteral("first")).kind, CalendarItem::Kind::Absent);
        // Read again through the same object, whose knowledge of the file must have followed both
        // rewrites.
        QCOMPARE(database->calendarItem(QStringLiteral("last")).reminder.title, QStringLiteral("Renamed"));
        QCOMPARE(database->calendarItem(QStringLiteral("many-2999")).kind, CalendarItem::Kind::Reminder);
    }

    void aNewItemStaysNotedUntilConfirmed()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        Reminder reminder;
        // The caller chose this identifier. No file has it yet, so save treats the reminder as new
        // and uses the identifier for the file's name and for the note.
        reminder.calendarItemIdentifier = QStringLiteral("6F1C2A3B-0000-4000-8000-00000000000A");
        reminder.calendarIdentifier = QStringLiteral("reminders");
        reminder.title = QStringLiteral("Tea");
        QCOMPARE(database->save(reminder), QString());
        QCOMPARE(icsFiles(list), QStringList{reminder.calendarItemIdentifier + QStringLiteral(".ics")});
        const QStringList noted{reminder.calendarItemIdentifier};
        QCOMPARE(database->unconfirmedReminders(), noted);
        // An edit is no new item.
        reminder.title = QStringLiteral("Coffee");
        // The same identifier is saved again. It must appear once in the notes, not twice, as the
        // comparison after the edit shows.
        QCOMPARE(database->save(reminder), QString());
        // Noted on disk, for the start after a kill; hidden, so no list or sync tool sees it.
        QCOMPARE(VdirReminders(root, l10n).unconfirmedReminders(), noted);
        QVERIFY(QFileInfo(database->unconfirmedPath()).fileName().startsWith(u'.'));

        // Confirming the last noted item takes the file of notes away with it, so no empty file
        // stays behind.
        database->confirmReminders({reminder.calendarItemIdentifier});
        QCOMPARE(database->unconfirmedReminders(), QStringList());
        QCOMPARE(VdirReminders(root, l10n).unconfirmedReminders(), QStringList());
        QVERIFY(!QFileInfo::exists(database->unconfirmedPath()));
    }

    void foldersAndFilesItMakesAreTheUsersAlone()
    {
        // With this umask new folders would usually get 0755 and files 0644, so the narrower modes
        // below must come from the database itself. The old value is put back at once because the
        // umask belongs to the whole process.
        const mode_t previous = ::umask(022);
        auto database = grantedDatabase();
        ::umask(previous);
        QVERIFY(database);
        const auto mode = [](const QString& path) {
            struct stat info = {};
            ::stat(QFile::encodeName(path).constData(), &info);
            // Drops the file type from st_mode: 0100600 becomes 0600, and a folder's 040700
            // becomes 0700.
            return info.st_mode & 07777;
        };
        // Even the folder above the app's own gets 0700, since making the path to root created it
        // too.
        QCOMPARE(mode(home->filePath(QStringLiteral("data"))), mode_t(0700));
        QCOMPARE(mode(root), mode_t(0700));
        QCOMPARE(mode(list), mode_t(0700));
        QCOMPARE(mode(list + QStringLiteral("/displayname")), mode_t(0600));

        Reminder reminder;
        reminder.calendarIdentifier = QStringLiteral("reminders");
        reminder.title = QStringLiteral("Personal");
        QCOMPARE(database->save(reminder), QString());
        QCOMPARE(mode(list + u'/' + reminder.calendarItemIdentifier + QStringLiteral(".ics")), mode_t(0600));

        // A file another program made keeps the mode it was given.
        const QString shared = list + QStringLiteral("/shared.ics");
        writeFile(shared, todo("shared", "SUMMARY:Shared\r\n"));
        // Set with chmod because the mode given when a file is created is cut by the umask.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0640) == 0);
        Reminder edit = database->calendarItem(QStringLiteral("shared")).reminder;
        edit.title = QStringLiteral("Still shared");
        QCOMPARE(database->save(edit), QString());
        // A save that replaces the file has to carry the old mode over; otherwise 0640 would
        // become 0600 and the group would lose its access.
        QCOMPARE(mode(shared), mode_t(0640));
    }

    void aWriteThatFailsKeepsTheOldFileAndSaysSo_data()
    {
        // save and saveAll must fail in the same way, so both go through the same checks.
        QTest::addColumn<bool>("batch");
        QTest::newRow("one at a time") << false;
        QTest::newRow("as a batch") << true;
    }
    void aWriteThatFailsKeepsTheOldFileAndSaysSo()
    {
        QFETCH(bool, batch);
        auto database = grantedDatabase();
        QVERIFY(database);
        const QString path = list + QStringLiteral("/tea.ics");
        const QByteArray whole = todo("tea", "SUMMARY:Tea\r\n");
        writeFile(path, whole);
        // Read before the limit is set, as the edit has to start from what is really in the file.
        Reminder edit = database->calendarItem(QStringLiteral("tea")).reminder;
        // 20000 characters go well past the 4096 bytes allowed below, while the file as it stands
        // is far smaller.
        edit.title = QString(20000, u'x');
        Reminder fresh;
        fresh.calendarIdentifier = QStringLiteral("reminders");
        fresh.title = QString(20000, u'y');

        // A full disk, as far as this process can tell: writes past 4 KB fail.
        struct rlimit before = {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the database can report.
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again afterwards.
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString editError;
        QString newError;
        if (batch) {
            QList<Reminder> both{edit, fresh};
            // There is one error per reminder, in the order of the list, so the first belongs to
            // the edit and the second to the new item.
            const QStringList errors = database->saveAll(both);
            QCOMPARE(errors.size(), 2);
            editError = errors.at(0);
            newError = errors.at(1);
            // The list holds copies. The new item is copied back so that the identifier check
            // below works for both rows.
            fresh = both.at(1);
        } else {
            editError = database->save(edit);
            newError = database->save(fresh);
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previousHandler);

        QVERIFY2(editError.startsWith(QStringLiteral("Could not write ") + path), qPrintable(editError));
        QVERIFY2(newError.startsWith(QStringLiteral("Could not write ")), qPrintable(newError));
        QCOMPARE(readFile(path), whole);
        // Hidden files are listed as well, so neither a leftover temporary file nor a half-written
        // new to-do goes unnoticed.
        QCOMPARE(QDir(list).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("displayname"), QStringLiteral("tea.ics")}));
        // The failed title must not stay in memory either: what the database returns is what the
        // file holds.
        QCOMPARE(database->calendarItem(QStringLiteral("tea")).reminder.title, QStringLiteral("Tea"));
        // A new item that was never written gets no identifier, or the caller would keep a link to
        // nothing.
        QVERIFY(fresh.calendarItemIdentifier.isEmpty());

        // Once there is room again, the same saves go through.
        QCOMPARE(database->save(edit), QString());
        QCOMPARE(database->calendarItem(QStringLiteral("tea")).reminder.title, edit.title);
    }

    void removeDeletesTheFile()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        // The name and the UID differ, so the file to delete has to be found by its UID.
        writeFile(list + QStringLiteral("/x.ics"), todo("tea", "SUMMARY:Tea\r\n"));
        const CalendarItem item = database->calendarItem(QStringLiteral("tea"));
        QCOMPARE(database->remove(item.reminder), QString());
        QCOMPARE(icsFiles(list), QStringList());
        // The item is already gone, which is what the caller wanted, so a second removal is no
        // error.
        QCOMPARE(database->remove(item.reminder), QString());
    }

    void aFolderThatCannotBeWrittenIsAReadOnlyList()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        const QString shared = root + QStringLiteral("/shared");
        QVERIFY(QDir(root).mkdir(QStringLiteral("shared")));
        // Written before the folder is made read-only, while it still can be.
        writeFile(shared + QStringLiteral("/displayname"), "A shared list");
        if (!makeReadOnly(shared))
            QFAIL("this machine lets the test write into any folder");
        makeReadOnly(list);

        // The folder was made after access was granted, so lists must be looked up on the disk and
        // not remembered from the request.
        const std::optional<ReminderCalendar> calendar = database->calendar(QStringLiteral("shared"));
        QVERIFY(calendar);
        QCOMPARE(calendar->title, QStringLiteral("A shared list"));
        QVERIFY(!calendar->allowsContentModifications);
        // The default list is read-only now too, and there is no other.
        QVERIFY(!database->defaultCalendarForNewReminders());

        Reminder reminder;
        reminder.calendarIdentifier = QStringLiteral("shared");
        reminder.title = QStringLiteral("Tea");
        const QString error = database->save(reminder);
        // The error names the folder, since the reason lies there and not in the reminder.
        QVERIFY2(error.contains(shared), qPrintable(error));
        // As with a full disk, the reminder that was not written keeps its empty identifier.
        QVERIFY(reminder.calendarItemIdentifier.isEmpty());
        QCOMPARE(icsFiles(shared), QStringList());
    }

    void changesByOthersAreNotifiedTogether()
    {
        auto database = grantedDatabase();
        QVERIFY(database);
        writeFile(list + QStringLiteral("/in-place.ics"), todo("a", "SUMMARY:A\r\n"));
        QSignalSpy changed(database.get(), &RemindersDatabase::changed);
        // Waits for the notice of the file written above and then drops it, so that it is not
        // counted with those that follow. By then the watches are in place.
        QVERIFY(changed.wait());
        changed.clear();

        for (int i = 0; i < 5; ++i)
            writeFile(list + QStringLiteral("/%1.ics").arg(i),
                      todo(QByteArray::number(i), "SUMMARY:Many\r\n"));
        // Returns at the first notice, while further ones could still be on their way.
        QVERIFY(changed.wait());
        // The extra 300 ms give a second notice time to arrive. Without the pause a count of 1
        // would prove nothing.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(database->calendarItem(QStringLiteral("4")).kind, CalendarItem::Kind::Reminder);

        // An editor that writes into the file itself changes no folder.
        changed.clear();
        // writeFile truncates and refills the same file, so no entry of the folder is added,
        // renamed or removed, and the change still has to be noticed.
        writeFile(list + QStringLiteral("/in-place.ics"), todo("a", "SUMMARY:B\r\n"));
        QVERIFY(changed.wait());
        QCOMPARE(database->calendarItem(QStringLiteral("a")).reminder.title, QStringLiteral("B"));

        // One watch for the root and one for the list, however many files it holds.
        QCOMPARE(inotifyWatches(), 2);

        // A list made by a sync tool.
        changed.clear();
        // The new folder shows up through the watch on root. It must then get a watch of its own,
        // the third, or changes inside it would go unseen.
        QVERIFY(QDir(root).mkdir(QStringLiteral("work")));
        QVERIFY(changed.wait());
        QCOMPARE(database->calendarsForReminders().size(), 2);
        QCOMPARE(inotifyWatches(), 3);
    }
};

// Provides a QCoreApplication without a display. QSignalSpy::wait needs its event loop to receive
// the notices of changed folders.
QTEST_GUILESS_MAIN(TestVdirReminders)
#include "tst_vdirreminders.moc"
