/*
 * Stores reminders as .ics files in list folders below m_root and keeps an index of them in
 * memory. scanLists fills m_lists, and scanFiles walks those lists to rebuild m_files, m_byUid and
 * m_unlistable, so it has to run second. calendarItem first checks the one file the index names
 * and rescans only when that misses. A save goes through planSave, the write and finishSave, so
 * that save and saveAll differ only in how they write. Changes on disk arrive through the folder
 * watcher and a short timer, which runs the same scans and emits changed().
 */
#include "vdirreminders.h"

#include "atomicfile.h"
#include "l10n/l10n.h"
#include "vtodo.h"
#include "xdgfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString icsSuffix = QStringLiteral(".ics");
const QString displayNameFile = QStringLiteral("displayname");

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writable(const QString& path)
{
    return ::access(encoded(path).constData(), W_OK) == 0;
}

// For /r/work/a.ics this gives /r/work; fileNameOf applied to that gives work, the identifier of
// the list.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A UID is outside input: it names the file only when it is a plain, safe name.
QString fileNameFor(const QString& uid)
{
    // \\z, not $: a final line feed is not part of a name.
    static const QRegularExpression safe(QStringLiteral("\\A[A-Za-z0-9@._-]{1,200}\\z"));
    // The pattern lets a leading dot through, but scanFiles skips hidden names, so such a file
    // would never be found again. Any other UID that fails the test is named by its SHA-1, which
    // gives the same 40 hex digits each time: A1-b becomes A1-b.ics, while a/b becomes a hash and
    // cannot point into another folder.
    if (safe.match(uid).hasMatch() && !uid.startsWith(u'.'))
        return uid + icsSuffix;
    return QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           icsSuffix;
}

// Due times that name the same moment, however each is written (a zone, UTC, floating).
bool sameDue(const std::optional<DueDateComponents>& a, const std::optional<DueDateComponents>& b)
{
    // Two missing dates are the same; one missing date is a difference.
    if (!a || !b)
        return a.has_value() == b.has_value();
    const std::optional<Moment> first = a->toMoment();
    const std::optional<Moment> second = b->toMoment();
    // Moments less than 1.0 apart count as one. When either side has no moment, the components
    // themselves are compared.
    return first && second ? std::abs(*first - *second) < 1.0 : *a == *b;
}

} // namespace

VdirReminders::VdirReminders(const QString& rootPath, const L10n& l10n, QObject* parent)
    : RemindersDatabase(parent), m_root(QDir::cleanPath(rootPath)), m_l10n(l10n)
{
    // Sync tools write many files at once: their changes reach the store as one notification.
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(100);
    // The watches are set last, because a list folder made since the last round is known only
    // after scanLists.
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        scanLists();
        scanFiles();
        watch();
        Q_EMIT changed();
    });
    connect(&m_watcher, &FolderWatcher::changed, this, &VdirReminders::onWatchedChange);
    QFile unconfirmed(unconfirmedPath());
    if (unconfirmed.open(QIODevice::ReadOnly)) {
        // One identifier a line. Blank lines are dropped, so the line feed that writeUnconfirmed
        // puts at the end adds no empty identifier.
        for (const QByteArray& line : unconfirmed.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                m_unconfirmed.append(QString::fromUtf8(line.trimmed()));
        }
    }
    if (QFileInfo(m_root).isDir()) {
        // Knowing every item's UID from the start lets a file damaged later keep its entry.
        scanLists();
        scanFiles();
        watch();
    }
}

QString VdirReminders::defaultPath()
{
    return XdgFolders::appDataFolder() + QStringLiteral("/reminders");
}

RemindersDatabase::AuthorizationStatus VdirReminders::authorizationStatus() const
{
    // A missing root can still be made, hence NotDetermined. One that exists but is no folder, or
    // cannot be written, is Denied.
    const QFileInfo root(m_root);
    if (!root.exists())
        return AuthorizationStatus::NotDetermined;
    return root.isDir() && writable(m_root) ? AuthorizationStatus::FullAccess : AuthorizationStatus::Denied;
}

void VdirReminders::requestFullAccess(std::function<void(bool, const QString&)> completion)
{
    // Titles are personal: every folder made on the way is the user's alone.
    if (QString reason; !AtomicFile::makePrivateFolder(m_root, &reason)) {
        completion(false,
                   m_l10n.format(QStringLiteral("Could not create the folder %@: %@"), {m_root, reason}));
        return;
    }
    // isDir gives no error code of its own, so the reason is named here.
    if (!QFileInfo(m_root).isDir()) {
        completion(false, m_l10n.format(QStringLiteral("Could not create the folder %@: %@"),
                                        {m_root, systemError(ENOTDIR)}));
        return;
    }
    if (!writable(m_root)) {
        completion(false,
                   m_l10n.format(QStringLiteral("Could not write %@: %@"), {m_root, systemError(errno)}));
        return;
    }
    scanLists();
    // Only a root without any list gets the default one. The second scanLists brings it into
    // m_lists, from which scanFiles and watch take their folders.
    if (m_lists.isEmpty()) {
        const QString failure = createList(defaultListFolder, defaultListName);
        if (!failure.isEmpty()) {
            completion(false, failure);
            return;
        }
        scanLists();
    }
    scanFiles();
    watch();
    completion(true, QString());
}

QString VdirReminders::createList(const QString& folder, const QString& name)
{
    const QString path = listPath(folder);
    // A folder that is already there is accepted, and its displayname is written all the same.
    if (::mkdir(encoded(path).constData(), 0700) != 0 && errno != EEXIST)
        return m_l10n.format(QStringLiteral("Could not create the folder %@: %@"),
                             {path, systemError(errno)});
    return writeFile(path + u'/' + displayNameFile, name.toUtf8());
}

void VdirReminders::scanLists()
{
    QList<ReminderCalendar> lists;
    // Without QDir::Hidden, folders whose names start with a dot are not lists.
    const QFileInfoList folders = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& folder : folders) {
        ReminderCalendar list;
        list.identifier = folder.fileName();
        QFile displayName(folder.filePath() + u'/' + displayNameFile);
        if (displayName.open(QIODevice::ReadOnly))
            list.title = QString::fromUtf8(displayName.readAll()).trimmed();
        // A displayname that is missing, unreadable or only white space leaves the title empty;
        // the folder's name then serves.
        if (list.title.isEmpty())
            list.title = list.identifier;
        list.allowsContentModifications = writable(folder.filePath());
        lists.append(list);
    }
    // The folders came sorted by name, and a stable sort keeps that order among lists with equal
    // titles.
    std::stable_sort(lists.begin(), lists.end(), [](const ReminderCalendar& a, const ReminderCalendar& b) {
        return a.title.localeAwareCompare(b.title) < 0;
    });
    m_lists = lists;
}

bool VdirReminders::hasList(const QString& identifier) const
{
    return std::any_of(m_lists.cbegin(), m_lists.cend(),
                       [&identifier](const ReminderCalendar& list) { return list.identifier == identifier; });
}

void VdirReminders::scanFiles()
{
    // The index is built anew, which drops files that are gone, while the old entries stay at hand
    // so that unchanged files need no parsing.
    const QMap<QString, ItemFile> previous = m_files;
    m_files.clear();
    m_byUid.clear();
    m_unlistable.clear();
    for (const ReminderCalendar& list : std::as_const(m_lists)) {
        const QString folder = listPath(list.identifier);
        DIR* dir = ::opendir(encoded(folder).constData());
        // A folder that cannot be listed must not pass for an empty one: calendarItem answers
        // Unreadable instead of reporting an item gone while m_unlistable holds an entry.
        if (!dir) {
            m_unlistable.append(
                m_l10n.format(QStringLiteral("Could not read %@: %@"), {folder, systemError(errno)}));
            continue;
        }
        QStringList names;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            // Hidden files and the .tmp files of a writer in progress are not items.
            if (name.endsWith(icsSuffix) && !name.startsWith(u'.'))
                names.append(name);
        }
        ::closedir(dir);
        // readdir promises no order. Sorting lets the same file win a duplicate UID in every scan:
        // when a.ics and b.ics of one list both hold X, index gives X to a.ics.
        names.sort();
        for (const QString& name : std::as_const(names)) {
            const QString path = folder + u'/' + name;
            struct stat info = {};
            if (::stat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            // Stands for the content without reading it: a file replaced by a rename brings
            // another inode, one written in place another time or size. The time is in
            // nanoseconds, so 2 s and 5 ns make 2000000005. refreshFile must build its key the
            // same way, or every file would look changed.
            const FileKey key{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                              static_cast<qint64>(info.st_size),
                              static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
            const auto before = previous.constFind(path);
            if (before != previous.constEnd() && before->key == key) {
                index(path, *before);
                continue;
            }
            ItemFile file = readItem(path, list.identifier, key);
            // The UIDs carry over from one failed read to the next, since the earlier entry may
            // itself have inherited them.
            if (!file.readable && before != previous.constEnd())
                file.uids = before->uids;
            index(path, file);
        }
    }
}

void VdirReminders::index(const QString& path, ItemFile file)
{
    // Unreadable files go into m_files but not into m_byUid, so a path found by UID leads to a
    // file that could be parsed. The first file to bring a UID keeps it, which makes the order of
    // the calls count.
    if (file.readable) {
        for (const QString& uid : std::as_const(file.uids)) {
            if (!m_byUid.contains(uid))
                m_byUid.insert(uid, path);
        }
    }
    m_files.insert(path, std::move(file));
}

void VdirReminders::forget(const QString& path, const ItemFile& file)
{
    if (!file.readable)
        return;
    for (const QString& uid : file.uids) {
        // A UID that is indexed under another file keeps its entry; only those that lead to this
        // path go.
        if (m_byUid.value(uid) == path)
            m_byUid.remove(uid);
    }
}

const VdirReminders::ItemFile* VdirReminders::refreshFile(const QString& path)
{
    // Brings one path up to date at the price of a stat, and parses only when the key differs. The
    // path must have the form root/list/file, as the list is taken from the folder's name:
    // /r/work/a.ics belongs to work.
    const auto known = m_files.find(path);
    struct stat info = {};
    if (::stat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (known != m_files.end()) {
            forget(path, *known);
            m_files.erase(known);
        }
        return nullptr;
    }
    const FileKey key{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                      static_cast<qint64>(info.st_size),
                      static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    if (known != m_files.end() && known->key == key)
        return &*known;
    ItemFile file = readItem(path, fileNameOf(folderOf(path)), key);
    if (known != m_files.end()) {
        if (!file.readable)
            file.uids = known->uids;
        // The old UIDs leave before the new ones enter, or a UID edited out of the file would
        // still lead here. It also has to come before index, which overwrites the entry that known
        // points to.
        forget(path, *known);
    }
    index(path, std::move(file));
    // Points into m_files, so it holds only until the map next changes.
    return &m_files[path];
}

VdirReminders::ItemFile VdirReminders::readItem(const QString& path, const QString& list,
                                                const FileKey& key) const
{
    // The entry starts as not readable, and only a successful parse turns that round; both early
    // returns carry the key and an error but no UIDs. The caller took the key before this read, so
    // a file changed in between shows a different key at the next stat and is read again.
    ItemFile file;
    file.key = key;
    file.list = list;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        file.error = m_l10n.format(QStringLiteral("Could not read %@: %@"), {path, source.errorString()});
        return file;
    }
    std::optional<VTodo> todo = VTodo::parse(source.readAll());
    if (!todo) {
        file.error = m_l10n.format(QStringLiteral("The reminder file %@ is damaged or incomplete."), {path});
        return file;
    }
    file.readable = true;
    todo->forEachItem([&file, &todo, &list] {
        Item item;
        item.todo = todo->isTodo();
        if (item.todo) {
            item.reminder.calendarItemIdentifier = todo->uid();
            item.reminder.calendarIdentifier = list;
            item.reminder.title = todo->summary();
            item.reminder.dueDateComponents = todo->due();
            item.reminder.completed = todo->completed();
            item.reminder.dueIsDate = todo->dueIsDate();
            item.reminder.recurrence = todo->recurrence();
        }
        file.uids.append(todo->uid());
        file.items.insert(todo->uid(), std::move(item));
    });
    return file;
}

CalendarItem VdirReminders::calendarItem(const QString& identifier)
{
    CalendarItem item;
    const auto answer = [&item, &identifier](const ItemFile& file) {
        if (!file.readable) {
            item.kind = CalendarItem::Kind::Unreadable;
            item.error = file.error;
            return item;
        }
        // Dereferenced without a test: a readable file is passed in only when it holds the
        // identifier, either checked just before or found through m_byUid.
        const Item& found = *file.items.constFind(identifier);
        if (found.todo) {
            item.kind = CalendarItem::Kind::Reminder;
            item.reminder = found.reminder;
        } else {
            item.kind = CalendarItem::Kind::Other;
        }
        return item;
    };

    // Most lookups find the item where it was: one stat.
    const QString known = m_byUid.value(identifier);
    // The file may have changed since it was indexed, so a hit counts only after refreshFile and a
    // second look for the identifier. An item that a sync tool moved to another file fails here
    // and is found by the rescan.
    if (!known.isEmpty()) {
        const ItemFile* file = refreshFile(known);
        if (file && file->readable && file->items.contains(identifier))
            return answer(*file);
    }
    rescanForUnknown();
    const QString path = m_byUid.value(identifier);
    if (!path.isEmpty())
        return answer(m_files[path]);
    // Not found is only "gone" when nothing unreadable could be the item.
    for (const ItemFile& file : std::as_const(m_files)) {
        // A file that never could be read has no UIDs and might hold any item, so it makes every
        // identifier not found Unreadable. One that was read earlier speaks only for the UIDs it
        // held: a damaged file that had X answers for X, not for Y.
        if (!file.readable && (file.uids.isEmpty() || file.uids.contains(identifier)))
            return answer(file);
    }
    if (!m_unlistable.isEmpty()) {
        item.kind = CalendarItem::Kind::Unreadable;
        item.error = m_unlistable.constFirst();
    }
    return item;
}

void VdirReminders::rescanForUnknown()
{
    // A batch of new reminders asks for one unknown identifier after another: reading every file
    // again for each would cost the square of the list.
    if (m_batches > 0 && m_rescannedInBatch)
        return;
    // In a batch of 50 unknown identifiers the first comes this far and the other 49 return above.
    // What the batch itself writes still enters the index, through refreshFile in finishSave.
    scanLists();
    scanFiles();
    // Set only inside a batch; a rescan outside one must not cost the next batch its own.
    m_rescannedInBatch = m_batches > 0;
}

void VdirReminders::endBatch()
{
    // Batches nest: after two begins, the first end leaves 1 and keeps the flag, the second
    // reaches 0 and clears it. An end without a begin changes nothing.
    if (m_batches > 0 && --m_batches == 0)
        m_rescannedInBatch = false;
}

std::optional<ReminderCalendar> VdirReminders::calendar(const QString& identifier)
{
    scanLists();
    for (const ReminderCalendar& list : std::as_const(m_lists)) {
        if (list.identifier == identifier)
            return list;
    }
    return std::nullopt;
}

std::optional<ReminderCalendar> VdirReminders::defaultCalendarForNewReminders()
{
    scanLists();
    // The default list wins wherever it stands in the order, provided it can be written. Otherwise
    // the first writable list by title is taken, and none at all gives nullopt.
    std::optional<ReminderCalendar> firstWritable;
    for (const ReminderCalendar& list : std::as_const(m_lists)) {
        if (!list.allowsContentModifications)
            continue;
        if (list.identifier == defaultListFolder)
            return list;
        if (!firstWritable)
            firstWritable = list;
    }
    return firstWritable;
}

QList<ReminderCalendar> VdirReminders::calendarsForReminders()
{
    scanLists();
    return m_lists;
}

QList<Reminder> VdirReminders::allReminders()
{
    scanLists();
    scanFiles();
    QList<Reminder> all;
    all.reserve(m_byUid.size());
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
        if (!file->readable)
            continue;
        for (auto item = file->items.cbegin(); item != file->items.cend(); ++item) {
            // A UID that two files hold counts once, where calendarItem finds it.
            if (item->todo && m_byUid.value(item.key()) == file.key())
                all.append(item->reminder);
        }
    }
    return all;
}

// Works out a save without writing any item file; only the note of unconfirmed identifiers may
// reach the disk here. The result is an error, an empty target when there is nothing to do, or a
// target with its text. It checks the list against m_lists, so callers run scanLists first.
VdirReminders::PlannedWrite VdirReminders::planSave(Reminder& reminder, const QDateTime& now)
{
    PlannedWrite plan;
    const QString folder = listPath(reminder.calendarIdentifier);
    if (reminder.calendarIdentifier.isEmpty() || !hasList(reminder.calendarIdentifier)) {
        plan.error = m_l10n.format(QStringLiteral("Could not write %@: %@"), {folder, systemError(ENOENT)});
        return plan;
    }

    QString uid = reminder.calendarItemIdentifier;
    if (!uid.isEmpty()) {
        // An Unreadable answer stops the save: writing the item anew could leave two files with
        // one UID once the damaged one is whole again.
        const CalendarItem found = calendarItem(uid);
        if (found.kind == CalendarItem::Kind::Unreadable) {
            plan.error = found.error;
            return plan;
        }
        // Looked up after calendarItem, which may have rescanned and found the item under another
        // path.
        const QString path = m_byUid.value(uid);
        if (found.kind == CalendarItem::Kind::Other) {
            plan.error = m_l10n.format(QStringLiteral("The file %@ holds no reminder."), {path});
            return plan;
        }
        if (found.kind == CalendarItem::Kind::Reminder) {
            QFile source(path);
            if (!source.open(QIODevice::ReadOnly)) {
                plan.error =
                    m_l10n.format(QStringLiteral("Could not read %@: %@"), {path, source.errorString()});
                return plan;
            }
            // The index keeps only the fields of a Reminder, not the VTodo that has to be changed
            // and written back, so the file is parsed again. It may have changed since the lookup,
            // hence the second test for the UID.
            std::optional<VTodo> todo = VTodo::parse(source.readAll());
            if (!todo || !todo->select(uid)) {
                plan.error =
                    m_l10n.format(QStringLiteral("The reminder file %@ is damaged or incomplete."), {path});
                return plan;
            }
            // An item that shares its file with others stays where it is: a move would have to
            // split the file.
            const bool moved = found.reminder.calendarIdentifier != reminder.calendarIdentifier &&
                               m_files.value(path).uids.size() == 1;
            // Rewriting an unchanged item would only make sync tools upload it again.
            if (!moved && todo->summary() == reminder.title &&
                sameDue(todo->due(), reminder.dueDateComponents) && todo->completed() == reminder.completed &&
                todo->recurrence() == reminder.recurrence)
                return plan;
            // A title or due date that the reminder lacks is not cleared: the file keeps its own.
            if (reminder.title)
                todo->setSummary(*reminder.title);
            // The rule first, so that a DUE moved on moves its series' DTSTART along.
            todo->setRecurrence(reminder.recurrence);
            if (reminder.dueDateComponents)
                todo->setDue(*reminder.dueDateComponents);
            todo->setCompleted(reminder.completed, now);
            todo->touch(now);
            // An edit keeps the file's name: sync tools know the item by it.
            plan.target = moved ? folder + u'/' + fileNameOf(path) : path;
            if (moved && QFileInfo::exists(plan.target))
                plan.target = folder + u'/' + fileNameFor(uid);
            if (moved)
                plan.movedFrom = path;
            plan.text = todo->toText();
            plan.uid = uid;
            return plan;
        }
        // Gone, or never written: written anew under its identifier.
    } else {
        // These 36 letters, digits and hyphens pass the test in fileNameFor, so the file of a new
        // reminder bears its identifier.
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    // Noted before the item is written, so that no new item can lie on disk without its note. An
    // interrupted save leaves at worst a note without an item; when the note itself fails, the
    // item is not written.
    if (const QString failure = noteUnconfirmed({uid}); !failure.isEmpty()) {
        plan.error = failure;
        return plan;
    }

    VTodo todo = VTodo::create(uid, now);
    if (reminder.title)
        todo.setSummary(*reminder.title);
    if (reminder.dueDateComponents)
        todo.setDue(*reminder.dueDateComponents);
    todo.setRecurrence(reminder.recurrence);
    todo.setCompleted(reminder.completed, now);
    plan.target = folder + u'/' + fileNameFor(uid);
    // A name already taken gets a number before the suffix: with X.ics and X-2.ics there, the
    // result is X-3.ics.
    for (int n = 2; QFileInfo::exists(plan.target); ++n)
        plan.target = folder + u'/' + fileNameFor(uid).chopped(icsSuffix.size()) + u'-' + QString::number(n) +
                      icsSuffix;
    plan.text = todo.toText();
    plan.uid = uid;
    return plan;
}

QString VdirReminders::finishSave(const PlannedWrite& plan, Reminder& reminder)
{
    // The old file goes only now that the new one is written. A failure between the two steps
    // leaves the item twice, never nowhere.
    if (!plan.movedFrom.isEmpty()) {
        QFile old(plan.movedFrom);
        if (!old.remove())
            return m_l10n.format(QStringLiteral("Could not remove %@: %@"),
                                 {plan.movedFrom, old.errorString()});
        AtomicFile::syncFolder(folderOf(plan.movedFrom));
        // The old path has to be refreshed before the target: index leaves a UID with its first
        // holder, so the new file would not get it while the old path still had it.
        refreshFile(plan.movedFrom);
    }
    refreshFile(plan.target);
    // A new reminder learns its identifier only here, once its file is in place; the failures
    // before this leave it as the caller passed it.
    reminder.calendarItemIdentifier = plan.uid;
    return QString();
}

QString VdirReminders::save(Reminder& reminder)
{
    scanLists();
    const PlannedWrite plan = planSave(reminder, QDateTime::currentDateTimeUtc());
    // An empty target without an error means the file already says the same; the empty string
    // returned then reports success.
    if (!plan.error.isEmpty() || plan.target.isEmpty())
        return plan.error;
    if (const QString failure = writeFile(plan.target, plan.text); !failure.isEmpty())
        return failure;
    return finishSave(plan, reminder);
}

QStringList VdirReminders::saveAll(QList<Reminder>& reminders)
{
    scanLists();
    // One time for the whole batch, so that all its items carry the same stamp.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<PlannedWrite> plans;
    QList<AtomicFile::BatchFile> files;
    plans.reserve(reminders.size());
    for (Reminder& reminder : reminders) {
        plans.append(planSave(reminder, now));
        // Plans that failed or have nothing to write are left out, so files can be shorter than
        // plans. The loop below must skip by the same test to stay in step.
        if (plans.last().error.isEmpty() && !plans.last().target.isEmpty())
            files.append({plans.last().target, plans.last().text, QString()});
    }
    // Each entry brings back its own error, so one reminder can fail while the others are
    // finished.
    AtomicFile::writeAll(files, AtomicFile::sharedItem);
    QStringList results;
    qsizetype written = 0;
    for (qsizetype i = 0; i < reminders.size(); ++i) {
        const PlannedWrite& plan = plans.at(i);
        if (!plan.error.isEmpty() || plan.target.isEmpty()) {
            results.append(plan.error);
            continue;
        }
        // Counts only the written plans: if the second of three is unchanged, the third takes
        // files.at(1), not files.at(2). results still gets one entry for each reminder, in their
        // order.
        const AtomicFile::BatchFile& file = files.at(written++);
        results.append(file.error.isEmpty() ? finishSave(plan, reminders[i])
                                            : m_l10n.format(QStringLiteral("Could not write %@: %@"),
                                                            {file.path, file.error}));
    }
    return results;
}

QString VdirReminders::remove(const Reminder& reminder)
{
    const CalendarItem found = calendarItem(reminder.calendarItemIdentifier);
    // An item that is already gone counts as removed.
    if (found.kind == CalendarItem::Kind::Absent)
        return QString();
    if (found.kind == CalendarItem::Kind::Unreadable)
        return found.error;
    // Read after calendarItem, whose lookup may have changed the path.
    const QString path = m_byUid.value(reminder.calendarItemIdentifier);
    if (found.kind == CalendarItem::Kind::Other)
        return m_l10n.format(QStringLiteral("The file %@ holds no reminder."), {path});
    if (m_files.value(path).uids.size() > 1) {
        // The other items of the file stay.
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            return m_l10n.format(QStringLiteral("Could not read %@: %@"), {path, source.errorString()});
        std::optional<VTodo> todo = VTodo::parse(source.readAll());
        if (!todo || !todo->select(reminder.calendarItemIdentifier))
            return m_l10n.format(QStringLiteral("The reminder file %@ is damaged or incomplete."), {path});
        // When this gives false, nothing is rewritten and the whole file is deleted below.
        if (todo->removeSelected()) {
            if (const QString failure = writeFile(path, todo->toText()); !failure.isEmpty())
                return failure;
            refreshFile(path);
            return QString();
        }
    }
    QFile file(path);
    if (!file.remove())
        return m_l10n.format(QStringLiteral("Could not remove %@: %@"), {path, file.errorString()});
    AtomicFile::syncFolder(folderOf(path));
    // The stat in refreshFile now fails, which takes the path out of m_files and its UIDs out of
    // m_byUid without a full scan.
    refreshFile(path);
    return QString();
}

QString VdirReminders::noteUnconfirmed(const QStringList& identifiers)
{
    // Works on a copy: writeUnconfirmed takes it over into m_unconfirmed only after the file is
    // written, so a failure leaves memory and disk agreeing. The set keeps out identifiers already
    // noted as well as those given twice.
    QStringList noted = m_unconfirmed;
    QSet<QString> known(noted.cbegin(), noted.cend());
    for (const QString& identifier : identifiers) {
        if (!known.contains(identifier)) {
            known.insert(identifier);
            noted.append(identifier);
        }
    }
    // Identifiers are only added here, so an equal size means nothing new and saves the write.
    if (noted.size() == m_unconfirmed.size())
        return QString();
    return writeUnconfirmed(noted);
}

void VdirReminders::confirmReminders(const QStringList& identifiers)
{
    const QSet<QString> confirmed(identifiers.cbegin(), identifiers.cend());
    QStringList rest = m_unconfirmed;
    rest.removeIf([&confirmed](const QString& identifier) { return confirmed.contains(identifier); });
    if (rest.size() == m_unconfirmed.size())
        return;
    // Kept when the note cannot be rewritten: the next start then finds the item linked.
    writeUnconfirmed(rest);
}

QString VdirReminders::writeUnconfirmed(const QStringList& identifiers)
{
    if (identifiers.isEmpty()) {
        // An empty note is no file at all. One that never existed is as good as removed, so ENOENT
        // is no failure.
        if (::unlink(encoded(unconfirmedPath()).constData()) != 0 && errno != ENOENT)
            return m_l10n.format(QStringLiteral("Could not remove %@: %@"),
                                 {unconfirmedPath(), systemError(errno)});
        m_unconfirmed.clear();
        return QString();
    }
    if (const QString failure = writeFile(unconfirmedPath(), identifiers.join(u'\n').toUtf8() + '\n');
        !failure.isEmpty())
        return failure;
    m_unconfirmed = identifiers;
    return QString();
}

// The old file stays whole until the new text is complete on disk; a failure at any step (a full
// disk often shows only when the data is synced) leaves it as it was and is reported.
QString VdirReminders::writeFile(const QString& path, const QByteArray& text) const
{
    QString reason;
    if (!AtomicFile::write(path, text, &reason, AtomicFile::sharedItem))
        return m_l10n.format(QStringLiteral("Could not write %@: %@"), {path, reason});
    return QString();
}

void VdirReminders::watch()
{
    // A watch does not reach into subfolders: the one on the root reports lists made, renamed or
    // removed, those on the list folders report their files. m_lists must be current, as folders
    // missing from it lose their watch.
    QStringList folders;
    if (QFileInfo(m_root).isDir())
        folders.append(m_root);
    for (const ReminderCalendar& list : std::as_const(m_lists))
        folders.append(listPath(list.identifier));
    m_watcher.setFolders(folders);
}

void VdirReminders::onWatchedChange()
{
    // A running timer is not restarted, so a steady stream of events cannot put the scan off.
    // Events at 0, 60 and 90 ms lead to one scan at about 100 ms, and one at 130 ms starts the
    // next wait.
    if (!m_coalesce.isActive())
        m_coalesce.start();
}
