#pragma once

#include "folderwatcher.h"
#include "store/remindersdatabase.h"

#include <QHash>
#include <QMap>
#include <QTimer>

class L10n;

// The reminders database as a vdir, the folder layout that vdirsyncer and todoman share: one
// folder per list (with its "displayname"), one .ics file per reminder holding one VTODO. The file
// name only resembles the UID: items are always found by the UID inside, also in a file that
// another program filled with several items. Folders and files it makes are the user's alone.
class VdirReminders final : public RemindersDatabase
{
    Q_OBJECT
public:
    // The folder of the list made on first use.
    static inline const QString defaultListFolder = QStringLiteral("reminders");
    static inline const QString defaultListName = QStringLiteral("Reminders");

    VdirReminders(const QString& rootPath, const L10n& l10n, QObject* parent = nullptr);

    // $XDG_DATA_HOME/brisvale-reminder/reminders
    static QString defaultPath();
    QString rootPath() const { return m_root; }

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void(bool granted, const QString& error)> completion) override;
    CalendarItem calendarItem(const QString& identifier) override;
    std::optional<ReminderCalendar> calendar(const QString& identifier) override;
    std::optional<ReminderCalendar> defaultCalendarForNewReminders() override;
    QList<ReminderCalendar> calendarsForReminders() override;
    QList<Reminder> allReminders() override;
    QString save(Reminder& reminder) override;
    QStringList saveAll(QList<Reminder>& reminders) override;
    QString remove(const Reminder& reminder) override;
    QString noteUnconfirmed(const QStringList& identifiers) override;
    QStringList unconfirmedReminders() override { return m_unconfirmed; }
    void confirmReminders(const QStringList& identifiers) override;
    void beginBatch() override { ++m_batches; }
    void endBatch() override;

    // Where the identifiers of new, unconfirmed reminders are kept: a hidden file in the root,
    // which no list and no sync tool reads.
    QString unconfirmedPath() const { return m_root + QStringLiteral("/.unconfirmed"); }

private:
    struct FileKey
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileKey&) const = default;
    };
    struct Item
    {
        bool todo = false;
        Reminder reminder;
    };
    // What one .ics file held when it was last looked at.
    struct ItemFile
    {
        FileKey key;
        bool readable = false;
        // When not readable: the UIDs the file held when it last read, none when it never did.
        QStringList uids;
        QString list;
        // By UID. Nearly always one: a hash would cost kilobytes a file, a map a node an item.
        QMap<QString, Item> items;
        QString error;
    };

    // What saving a reminder writes: nothing when target is empty, or the failure in error.
    struct PlannedWrite
    {
        QString target;
        QByteArray text;
        QString movedFrom; // the file it leaves when it moves to another list
        QString uid;
        QString error;
    };
    PlannedWrite planSave(Reminder& reminder, const QDateTime& now);
    // After the planned file is written.
    QString finishSave(const PlannedWrite& plan, Reminder& reminder);
    void scanLists();
    void scanFiles();
    // An identifier the index does not hold: the lists are read again, once per batch.
    void rescanForUnknown();
    // Reads the file again if it changed since it was last read; null when it is gone.
    const ItemFile* refreshFile(const QString& path);
    ItemFile readItem(const QString& path, const QString& list, const FileKey& key) const;
    void index(const QString& path, ItemFile file);
    bool hasList(const QString& identifier) const;
    QString listPath(const QString& list) const { return m_root + u'/' + list; }
    QString createList(const QString& folder, const QString& name);
    QString writeFile(const QString& path, const QByteArray& text) const;
    void forget(const QString& path, const ItemFile& file);
    QString writeUnconfirmed(const QStringList& identifiers);
    void watch();
    void onWatchedChange();

    QString m_root;
    const L10n& m_l10n;
    QList<ReminderCalendar> m_lists;
    QMap<QString, ItemFile> m_files; // by path
    QHash<QString, QString> m_byUid; // path of each readable item
    QStringList m_unlistable;        // why list folders that exist could not be listed
    QStringList m_unconfirmed;
    FolderWatcher m_watcher;
    QTimer m_coalesce;
    int m_batches = 0;
    bool m_rescannedInBatch = false;
};
