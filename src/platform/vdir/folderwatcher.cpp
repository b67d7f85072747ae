/*
 * Turns inotify events on a set of folders into one changed() signal. The constructor opens a
 * non-blocking descriptor and a notifier that calls readEvents from the event loop, while
 * setFolders adds and removes only the watches that differ from the last set. Both work on
 * m_folders, which maps each watch descriptor to its folder. When inotify cannot be opened, m_fd
 * stays negative and setFolders does nothing.
 */
#include "folderwatcher.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcWatch, "brisvale.vdir")

// IN_CLOSE_WRITE and IN_MODIFY catch a file written in place, which changes nothing in the folder.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                  IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcWatch) << "No inotify:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatcher::setFolders(const QStringList& folders)
{
    if (m_fd < 0)
        return;
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    // Erasing already gives the next entry, so only a kept folder moves the iterator on by hand.
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (wanted.contains(it.value())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_fd, it.key());
        it = m_folders.erase(it);
    }
    const QList<QString> watched = m_folders.values();
    const QSet<QString> have(watched.cbegin(), watched.cend());
    for (const QString& folder : wanted) {
        if (have.contains(folder))
            continue;
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), folderEvents);
        if (wd < 0)
            qCWarning(lcWatch) << "Cannot watch" << folder << "-" << std::strerror(errno);
        else
            m_folders.insert(wd, folder);
    }
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    // The descriptor does not block, so the loop empties the queue until read has nothing left; a
    // blocking one would hang the event loop here.
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        any = true;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The folder went, or was renamed: its watch is gone, or would follow it elsewhere; the
            // next setFolders decides anew.
            if (event->mask & IN_MOVE_SELF)
                ::inotify_rm_watch(m_fd, event->wd);
            if (event->mask & (IN_IGNORED | IN_MOVE_SELF))
                m_folders.remove(event->wd);
            // Events differ in length: len counts the padded name behind the fixed part. With a 16
            // byte fixed part and a len of 16, the next event starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (any)
        Q_EMIT changed();
}
