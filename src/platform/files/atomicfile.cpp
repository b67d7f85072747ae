/*
 * Replaces files by writing a temporary file in the same folder, syncing it and renaming it over
 * the target, so a reader finds either the old content or the new. The single write does this
 * start to end; the batch splits it into three passes, staging all files, syncing once per device,
 * then renaming. The order matters: a rename ahead of the sync could leave a truncated file after
 * a crash. Errors travel through errno, which has to be saved before any cleanup call can change
 * it.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Loops because write may take only part: of 10 bytes it may accept 6, and the next call starts at
// offset 6 with 4 left. On false, errno holds the reason. Empty input succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of nothing sets no errno, so one is set here for the caller to report; retrying
        // could loop forever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file a chain of symbolic links ends at, as an editor that writes through links finds it.
QFileInfo linkedFile(const QString& path)
{
    // A link to a missing file yields that missing file, which is then created. The limit of 128
    // ends circular links; in that case path itself is returned.
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? QFileInfo(path) : file;
}

// A new file of its own beside target, named so that folder listings pass over it; -1 and errno
// when none can be made.
int createBeside(const QFileInfo& target, mode_t mode, QByteArray* name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The same folder keeps the later rename within one file system, where it is atomic. For
    // "/d/a.ics" the name is "/d/.a.ics.new-" and six random characters.
    const QString stem =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".new-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = stem;
        for (int i = 0; i < 6; ++i)
            candidate += QLatin1Char(
                letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters - 1))]);
        *name = QFile::encodeName(candidate);
        // O_EXCL makes the open fail if the name exists in any form, a link included, so no other
        // file is ever written to.
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a taken name is worth another try. After 100 of them errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

// Errors are ignored: by the time this runs the rename has taken place and could not be undone.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool makePrivateFolder(const QString& folder, QString* error)
{
    // The path is made absolute and cleaned first, so the walk can start at the root and meets no
    // ".." part.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString made;
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        const QByteArray name = QFile::encodeName(made);
        struct stat info
        {
        };
        // stat follows links, so a link to a folder counts as a folder. Anything else in the way
        // is reported as ENOTDIR.
        if (::stat(name.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            errno = ENOTDIR;
        } else if (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) {
            // EEXIST here means another process made the name between the stat and the mkdir.
            continue;
        }
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* error, const Options& options)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo info = options.asTheUserLeftIt ? linkedFile(path) : QFileInfo(path);
    // The rename needs write permission on the folder only, so without this test a write-protected
    // file would be replaced all the same.
    if (options.asTheUserLeftIt && info.exists() && !info.isWritable())
        return fail(QStringLiteral("Existing file %1 is not writable").arg(path));
    if (options.makeFolders && !makePrivateFolder(info.absolutePath(), error))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat existing
    {
    };
    // existing is filled only when the target is there. A new file falls back to newFileMode less
    // the umask.
    const bool keepMode = options.keepMode && ::stat(target.constData(), &existing) == 0;
    QByteArray temporary;
    const int fd = createBeside(info, options.newFileMode, &temporary);
    if (fd < 0)
        return fail(systemError(errno));
    // Every step is checked: a full disk may show only at the sync or the close.
    bool ok =
        (!keepMode || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved now, since the close and unlink below may overwrite errno. The close runs in either
    // case, but its error counts only if nothing failed earlier.
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(systemError(code));
    }
    // Makes the rename itself durable; the fsync above covered only the file's content.
    syncFolder(info.absolutePath());
    return true;
}

// A file that fails is left out while the others go on, so the caller must look at each error. The
// staged entries point into files, which must not be resized meanwhile.
void writeAll(QList<BatchFile>& files, const Options& options)
{
    struct Staged
    {
        BatchFile* file;
        QByteArray temporary;
        QByteArray target;
        QString folder;
    };
    QList<Staged> staged;
    for (BatchFile& file : files) {
        // The later passes read an empty error as "still to be written", so a message left from an
        // earlier run would exclude the file.
        file.error.clear();
        const QFileInfo info = options.asTheUserLeftIt ? linkedFile(file.path) : QFileInfo(file.path);
        if (options.asTheUserLeftIt && info.exists() && !info.isWritable()) {
            file.error = QStringLiteral("Existing file %1 is not writable").arg(file.path);
            continue;
        }
        if (options.makeFolders && !makePrivateFolder(info.absolutePath(), &file.error))
            continue;
        const QByteArray target = QFile::encodeName(info.absoluteFilePath());
        struct stat existing
        {
        };
        const bool keepMode = options.keepMode && ::stat(target.constData(), &existing) == 0;
        QByteArray temporary;
        const int fd = createBeside(info, options.newFileMode, &temporary);
        if (fd < 0) {
            file.error = systemError(errno);
            continue;
        }
        // Written out to the disk now, but without the flush of its cache that makes an fsync slow:
        // one flush at the end serves the whole batch. A file system without the call syncs fully.
        const auto writeOut = [fd] {
            // Offset 0 and length 0 cover the whole file. Only the errors that mean the call is
            // unsupported lead to fsync; a real write error fails the file.
            if (::sync_file_range(fd, 0, 0,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                      SYNC_FILE_RANGE_WAIT_AFTER) == 0)
                return true;
            return (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) && ::fsync(fd) == 0;
        };
        bool ok = (!keepMode || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, file.bytes) &&
                  writeOut();
        int code = ok ? 0 : errno;
        // Closed at once: a batch may hold more files than the process may have open.
        if (::close(fd) != 0 && ok) {
            ok = false;
            code = errno;
        }
        if (!ok) {
            ::unlink(temporary.constData());
            file.error = systemError(code);
            continue;
        }
        // Only files with a complete temporary get here, so each staged entry has one to rename or
        // remove.
        staged.append({&file, temporary, target, info.absolutePath()});
    }

    // One full sync per file system the batch touches, of its last file: the journal commit and
    // the flush it brings make every file written out before it durable. Then the renames.
    QHash<dev_t, QByteArray> lastOnDevice;
    QHash<BatchFile*, dev_t> deviceOf;
    // Each insert replaces the one before: three files on one device and two on another leave two
    // entries, hence two syncs.
    for (const Staged& item : std::as_const(staged)) {
        struct stat written
        {
        };
        // The error keeps the file out of the sync and the rename, and the last pass removes its
        // temporary.
        if (::stat(item.temporary.constData(), &written) != 0) {
            item.file->error = systemError(errno);
            continue;
        }
        lastOnDevice.insert(written.st_dev, item.temporary);
        deviceOf.insert(item.file, written.st_dev);
    }
    QHash<dev_t, int> synced; // errno of the device's sync, 0 when it succeeded
    for (auto it = lastOnDevice.cbegin(); it != lastOnDevice.cend(); ++it) {
        // The writing descriptors are closed by now, and a read-only one is enough for fsync.
        const int fd = ::open(it.value().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        int code = fd < 0 ? errno : 0;
        if (fd >= 0) {
            if (::fsync(fd) != 0)
                code = errno;
            ::close(fd);
        }
        synced.insert(it.key(), code);
    }
    for (const Staged& item : std::as_const(staged)) {
        if (!item.file->error.isEmpty())
            continue;
        // A failed sync fails every file on that device, as none of them is known to be on the
        // disk. Files on other devices still go ahead. EIO stands in if no sync was recorded.
        if (const int code = synced.value(deviceOf.value(item.file), EIO); code != 0)
            item.file->error = systemError(code);
    }
    // A set, so a folder that receives many files is synced once, after all the renames.
    QSet<QString> folders;
    for (const Staged& item : std::as_const(staged)) {
        if (item.file->error.isEmpty() && ::rename(item.temporary.constData(), item.target.constData()) != 0)
            item.file->error = systemError(errno);
        if (!item.file->error.isEmpty())
            ::unlink(item.temporary.constData());
        else
            folders.insert(item.folder);
    }
    for (const QString& folder : std::as_const(folders))
        syncFolder(folder);
}

} // namespace AtomicFile
