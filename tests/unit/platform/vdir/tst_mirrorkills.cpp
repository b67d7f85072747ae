// Mirroring into a vdir, killed after any one of its stored steps: the next start neither keeps a
// to-do that no entry refers to nor deletes an entry whose to-do was never written.
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrylistcodec.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "vdirreminders.h"
#include "vtodo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Whatever reaches the disk before the kill: the stored values, and the database's writes.
struct Disk
{
    int stepsLeft = 0;
    int steps = 0;
    QVariantMap values;

    bool step()
    {
        ++steps;
        return stepsLeft-- > 0;
    }
};

// User defaults whose writes stop reaching the disk at the kill; the process runs on unaware.
class KilledDefaults final : public UserDefaults
{
public:
    explicit KilledDefaults(Disk& disk) : m_disk(disk), m_values(disk.values) {}
    QVariant object(const QString& key) const override { return m_values.value(key); }
    void setObject(const QString& key, const QVariant& value) override
    {
        m_values.insert(key, value);
        if (m_disk.step())
            m_disk.values = m_values;
    }
    void removeObject(const QString& key) override
    {
        m_values.remove(key);
        if (m_disk.step())
            m_disk.values = m_values;
    }
    QString keepUnreadable(const QString&) override { return QString(); }

private:
    Disk& m_disk;
    QVariantMap m_values;
};

// The vdir, whose writes stop at the kill: each one is a step.
class KilledDatabase final : public RemindersDatabase
{
public:
    KilledDatabase(Disk& disk, VdirReminders& vdir) : m_disk(disk), m_vdir(vdir) {}
    AuthorizationStatus authorizationStatus() const override { return m_vdir.authorizationStatus(); }
    void requestFullAccess(std::function<void(bool, const QString&)> completion) override
    {
        m_vdir.requestFullAccess(std::move(completion));
    }
    CalendarItem calendarItem(const QString& identifier) override { return m_vdir.calendarItem(identifier); }
    std::optional<ReminderCalendar> calendar(const QString& identifier) override
    {
        return m_vdir.calendar(identifier);
    }
    std::optional<ReminderCalendar> defaultCalendarForNewReminders() override
    {
        return m_vdir.defaultCalendarForNewReminders();
    }
    QList<ReminderCalendar> calendarsForReminders() override { return m_vdir.calendarsForReminders(); }
    QList<Reminder> allReminders() override { return m_vdir.allReminders(); }
    QString save(Reminder& reminder) override
    {
        return m_disk.step() ? m_vdir.save(reminder) : QStringLiteral("killed");
    }
    QString remove(const Reminder& reminder) override
    {
        return m_disk.step() ? m_vdir.remove(reminder) : QStringLiteral("killed");
    }
    QString noteUnconfirmed(const QStringList& identifiers) override
    {
        return m_disk.step() ? m_vdir.noteUnconfirmed(identifiers) : QStringLiteral("killed");
    }
    QStringList unconfirmedReminders() override { return m_vdir.unconfirmedReminders(); }
    void confirmReminders(const QStringList& identifiers) override
    {
        if (m_disk.step())
            m_vdir.confirmReminders(identifiers);
    }

private:
    Disk& m_disk;
    VdirReminders& m_vdir;
};

QStringList todoUids(const QString& root)
{
    QStringList uids;
    QDir lists(root);
    for (const QString& list : lists.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(lists.filePath(list));
        for (const QString& name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<VTodo> todo = VTodo::parse(file.readAll()))
                uids.append(todo->uid());
        }
    }
    uids.sort();
    return uids;
}

} // namespace

class TestMirrorKills : public QObject
{
    Q_OBJECT

    MemoryDefaults settings;
    Preferences preferences{settings};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    ManualClock clock;
    QSet<QUuid> deletedByUser;

    // Adds, renames, deletes and adds again with mirroring on; killed after the given number of
    // stored steps. Returns how many steps the whole run stores.
    int runUntilKilled(const QString& root, Disk& disk)
    {
        VdirReminders vdir(root, l10n);
        KilledDatabase database(disk, vdir);
        KilledDefaults defaults(disk);
        RecordingNotificationCenter center;
        EntryStore store(defaults, center, l10n, clock);
        store.setRemindersDatabase(&database);
        const Entry tea = store.add(QStringLiteral("Tea"), 60);
        const Entry timer = store.add(QString(), 300);
        store.rename(tea.id, QStringLiteral("Coffee"));
        deletedByUser.insert(timer.id);
        store.remove({timer.id});
        store.add(QStringLiteral("Late"), 600);
        return disk.steps;
    }

    // The defaults as the killed process left them, with mirroring on.
    static Disk freshDisk(int steps)
    {
        Disk disk;
        disk.stepsLeft = steps;
        disk.values.insert(PreferenceKeys::sync, true);
        return disk;
    }

private Q_SLOTS:
    void aStartAfterAKillLeavesNoOrphanAndLosesNoEntry_data()
    {
        QTest::addColumn<int>("steps");
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("reminders"));
        VdirReminders(root, l10n).requestFullAccess([](bool, const QString&) {});
        Disk whole = freshDisk(1000);
        const int total = runUntilKilled(root, whole);
        QVERIFY(total > 10);
        for (int steps = 0; steps <= total; ++steps)
            QTest::addRow("killed after %d steps", steps) << steps;
    }
    void aStartAfterAKillLeavesNoOrphanAndLosesNoEntry()
    {
        QFETCH(int, steps);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("reminders"));
        VdirReminders(root, l10n).requestFullAccess([](bool, const QString&) {});
        Disk disk = freshDisk(steps);
        runUntilKilled(root, disk);

        // The next start, with everything that reached the disk.
        MemoryDefaults defaults;
        defaults.values = disk.values;
        RecordingNotificationCenter center;
        VdirReminders vdir(root, l10n);
        EntryStore store(defaults, center, l10n, clock);
        store.setRemindersDatabase(&vdir);
        // A kill in the middle of a deletion leaves the deletion to the start to finish.
        QList<QUuid> stored;
        QStringList storedTitles;
        for (const Entry& entry : store.items()) {
            if (!deletedByUser.contains(entry.id)) {
                stored.append(entry.id);
                storedTitles.append(entry.title);
            }
        }
        store.reconcile();

        QList<QUuid> kept;
        QStringList keptTitles;
        QStringList linked;
        for (const Entry& entry : store.items()) {
            if (!deletedByUser.contains(entry.id)) {
                kept.append(entry.id);
                keptTitles.append(entry.title);
            }
            if (entry.reminderId)
                linked.append(*entry.reminderId);
        }
        QCOMPARE(kept, stored);
        // Nobody else touched the to-dos: what the entries say stands, a rename included.
        QCOMPARE(keptTitles, storedTitles);
        // And each has its to-do, also one stored just before the kill reached its to-do.
        for (const Entry& entry : store.items())
            QVERIFY2(deletedByUser.contains(entry.id) || entry.reminderId, qPrintable(entry.title));
        linked.sort();
        QCOMPARE(todoUids(root), linked);
        QCOMPARE(vdir.unconfirmedReminders(), QStringList());
        // And what the start settled is stored.
        if (defaults.values.contains(PreferenceKeys::entries)) {
            const std::optional<EntryList> saved =
                EntryListCodec::decode(defaults.values.value(PreferenceKeys::entries).toByteArray());
            QVERIFY(saved);
            QCOMPARE(saved->size(), store.items().size());
            for (qsizetype i = 0; i < saved->size(); ++i)
                QCOMPARE(saved->at(i).reminderId, store.items().at(i).reminderId);
        }
    }

    void aToDoWrittenBeforeAKillIsLinkedToItsEntryAgain()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("reminders"));
        VdirReminders(root, l10n).requestFullAccess([](bool, const QString&) {});
        // Killed right after the to-do of the first entry was written: the entry is stored
        // without its link, and it must come back linked, with its to-do untouched.
        Disk probe = freshDisk(1000);
        int stepsToFirstTodo = 0;
        {
            QTemporaryDir other;
            const QString otherRoot = other.filePath(QStringLiteral("reminders"));
            VdirReminders(otherRoot, l10n).requestFullAccess([](bool, const QString&) {});
            VdirReminders vdir(otherRoot, l10n);
            KilledDatabase database(probe, vdir);
            KilledDefaults defaults(probe);
            RecordingNotificationCenter center;
            EntryStore store(defaults, center, l10n, clock);
            store.setRemindersDatabase(&database);
            store.add(QStringLiteral("Tea"), 60);
            // entry saved, to-do saved, link saved, confirmed
            stepsToFirstTodo = probe.steps - 2;
        }
        Disk disk = freshDisk(stepsToFirstTodo);
        runUntilKilled(root, disk);
        QCOMPARE(todoUids(root).size(), 1);

        MemoryDefaults defaults;
        defaults.values = disk.values;
        RecordingNotificationCenter center;
        VdirReminders vdir(root, l10n);
        EntryStore store(defaults, center, l10n, clock);
        store.setRemindersDatabase(&vdir);
        QCOMPARE(store.items().size(), 1);
        QVERIFY(!store.items().at(0).reminderId);
        store.reconcile();
        QCOMPARE(store.items().size(), 1);
        QCOMPARE(store.items().at(0).reminderId, todoUids(root).value(0));
        QCOMPARE(store.items().at(0).title, QStringLiteral("Tea"));
    }

    void toDosOfOtherProgramsAndEarlierLinksAreLeftAlone()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("reminders"));
        VdirReminders(root, l10n).requestFullAccess([](bool, const QString&) {});
        // One written by todoman, one by an earlier version (a random UID linked from the entry),
        // one left unlinked by an earlier version: none was noted as new by this one.
        const QString list = root + QStringLiteral("/reminders/");
        const auto write = [&list](const QString& uid) {
            QFile file(list + uid + QStringLiteral(".ics"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brisvale//Brisvale Reminder//EN\r\n"
                       "BEGIN:VTODO\r\nUID:" +
                       uid.toUtf8() +
                       "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Tea\r\nDUE:20990101T100000\r\n"
                       "END:VTODO\r\nEND:VCALENDAR\r\n");
        };
        const QString earlier = QStringLiteral("0E5A4B2C-0000-4000-8000-000000000001");
        write(QStringLiteral("b3a7a2da@todoman"));
        write(earlier);
        write(QStringLiteral("0E5A4B2C-0000-4000-8000-000000000002"));

        Entry tea;
        tea.id = QUuid::createUuid();
        tea.title = QStringLiteral("Tea");
        tea.duration = 60;
        tea.due = Moment::fromDateTime(QDateTime(QDate(2099, 1, 1), QTime(10, 0)));
        tea.reminderId = earlier;
        MemoryDefaults defaults;
        defaults.values.insert(PreferenceKeys::sync, true);
        defaults.values.insert(PreferenceKeys::entries, EntryListCodec::encode({tea}));
        RecordingNotificationCenter center;

        VdirReminders again(root, l10n);
        EntryStore restarted(defaults, center, l10n, clock);
        restarted.setRemindersDatabase(&again);
        restarted.reconcile();
        // The two that no entry refers to are open to-dos with a due time: they become entries of
        // their own, and nothing is removed.
        QCOMPARE(restarted.items().size(), 3);
        QCOMPARE(restarted.items().at(0).id, tea.id);
        QCOMPARE(restarted.items().at(0).reminderId, earlier);
        QStringList imported;
        for (const Entry& entry : restarted.items().mid(1)) {
            QVERIFY(EntryStore::isImported(entry));
            imported.append(*entry.reminderId);
        }
        imported.sort();
        QCOMPARE(imported, (QStringList{QStringLiteral("0E5A4B2C-0000-4000-8000-000000000002"),
                                        QStringLiteral("b3a7a2da@todoman")}));
        QCOMPARE(todoUids(root), (QStringList{QStringLiteral("0E5A4B2C-0000-4000-8000-000000000001"),
                                              QStringLiteral("0E5A4B2C-0000-4000-8000-000000000002"),
                                              QStringLiteral("b3a7a2da@todoman")}));
    }
};

QTEST_GUILESS_MAIN(TestMirrorKills)
#include "tst_mirrorkills.moc"
