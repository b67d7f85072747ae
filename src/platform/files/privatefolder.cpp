/*
 * Decides whether a folder belongs to this user alone, and creates it when it is missing. An empty
 * string means no objection, any other is the reason to show. make() runs check() both before and
 * after mkdir, so a folder that appeared in between has to pass the same tests.
 */
#include "privatefolder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

QString refusal(const QString& path, const char* why)
{
    return path + QLatin1Char(' ') + QString::fromUtf8(why);
}

} // namespace

QString check(const QString& path, bool* missing)
{
    *missing = false;
    struct stat status = {};
    // lstat, not stat: a link is refused whatever it points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // Only this error counts as missing; others, such as a parent that may not be searched,
        // are reported as problems.
        if (errno == ENOENT) {
            *missing = true;
            return QString();
        }
        return QStringLiteral("%1 cannot be examined: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(status.st_mode))
        return refusal(path, "is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        return refusal(path, "is not a folder");
    if (status.st_uid != ::getuid())
        return refusal(path, "belongs to another user");
    // One write bit for group or others is enough to refuse: 0775 fails, 0755 passes.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refusal(path, "can be written by other users");
    return QString();
}

QString make(const QString& path)
{
    bool missing = false;
    // Goes on only when the folder is missing; a refusal, or the empty string for a good folder,
    // is returned as it is.
    if (const QString problem = check(path, &missing); !problem.isEmpty() || !missing)
        return problem;
    // Another process may make it between the check and here: whoever did, it is checked again.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1 cannot be made: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const QString problem = check(path, &missing);
    // check() returns an empty string for a missing folder too, which the caller would read as
    // success, so it gets its own message.
    return missing ? QStringLiteral("%1 vanished as it was made").arg(path) : problem;
}

} // namespace PrivateFolder
