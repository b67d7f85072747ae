#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// Tells when anything in a set of folders changes: an entry made, removed or renamed, or a file
// written in place, as an editor does. One inotify watch per folder however many files it holds,
// where a watch per file would use up the user's share of watches with a long list.
class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches exactly these folders from now on; one that cannot be watched is left out.
    void setFolders(const QStringList& folders);
    QStringList folders() const { return m_folders.values(); }

Q_SIGNALS:
    // Once for every batch of events the kernel hands over.
    void changed();

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folders; // by watch descriptor
};
