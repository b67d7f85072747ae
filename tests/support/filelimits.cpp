/*
 * Lets tests meet failures that a normal run, or a run as root, would not produce: writes beyond a
 * size limit and denied permissions. FileSizeLimit changes the whole process while it lives and
 * restores it afterwards; runWithoutPrivileges runs a check in a forked child, which answers
 * through a pipe.
 */
#include "filelimits.h"

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(long long maxBytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_oldSoft = static_cast<long long>(limit.rlim_cur);
    // By default this signal ends the process; ignored, the write fails with EFBIG instead.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(maxBytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_oldSoft);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

unsigned unprivilegedUserId()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

unsigned unprivilegedGroupId()
{
    if (::geteuid() != 0)
        return ::getegid();
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

QString runWithoutPrivileges(const std::function<QString()>& check)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const uid_t uid = unprivilegedUserId();
    const gid_t gid = unprivilegedGroupId();
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("no fork");
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray result;
        // The user id goes last, because without root the groups can no longer be changed.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            result = "could not drop privileges";
        else
            result = check().toUtf8();
        // A pass is sent as "ok", since an empty answer tells the parent that the child died
        // early.
        if (result.isEmpty())
            result = "ok";
        [[maybe_unused]] const ssize_t written = ::write(fds[1], result.constData(), size_t(result.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[512];
    // Ends at zero only once every write end is closed, hence the close above.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (answer.isEmpty())
        return QStringLiteral("the child ended without an answer (status %1)").arg(status);
    return answer == "ok" ? QString() : QString::fromUtf8(answer);
}
