#pragma once

#include "store/remindersdatabase.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QMap>
#include <QTimer>

class L10n;

// The reminders database as a vdir, the folder layout that vdirsyncer and todoman share: one
// folder per list (with its "displayname"), one .ics file per reminder holding one VTODO. The file
// name only resembles the UID: items are always found by the UID inside.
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
    QString save(Reminder& reminder) override;
    QString remove(const Reminder& reminder) override;

private:
    struct FileKey
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileKey&) const = default;
    };
    // What one .ics file held when it was last looked at.
    struct ItemFile
    {
        FileKey key;
        bool readable = false;
        // When not readable: the UID the file held when it last read, "" when it never did.
        QString uid;
        QString list;
        bool todo = false;
        Reminder reminder;
        QString error;
    };

    void scanLists();
    void scanFiles();
    // Reads the file again if it changed since it was last read; null when it is gone.
    const ItemFile* refreshFile(const QString& path);
    ItemFile readItem(const QString& path, const QString& list, const FileKey& key) const;
    void index(const QString& path, ItemFile file);
    bool hasList(const QString& identifier) const;
    QString listPath(const QString& list) const { return m_root + u'/' + list; }
    QString createList(const QString& folder, const QString& name);
    QString writeFile(const QString& path, const QByteArray& text) const;
    void watch();
    void onWatchedChange();

    QString m_root;
    const L10n& m_l10n;
    QList<ReminderCalendar> m_lists;
    QMap<QString, ItemFile> m_files; // by path
    QHash<QString, QString> m_byUid; // path of each readable item
    QStringList m_unlistable;        // why list folders that exist could not be listed
    QFileSystemWatcher m_watcher;
    QTimer m_coalesce;
};
