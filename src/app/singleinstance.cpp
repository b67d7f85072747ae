/*
 * Lets one process per user be the primary and lets others send it a request. The lock file
 * decides who is primary; the socket beside it only carries messages. Both live in the folder
 * chosen at construction. exchange() sends one line and reads one line back, and tells apart a
 * refused folder, a missing answer and an answer.
 */
#include "singleinstance.h"

#include "logcategories.h"
#include "privatefolder.h"
#include "xdgfolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user's runtime folder is theirs alone by its standard. Without it, the shared temporary
// folder holds a folder of the app's, where the name could have been taken first by anyone.
QString runtimeFolder(bool* shared)
{
    // A variable that names a folder which does not exist counts as unset.
    const QString runtime = XdgFolders::runtimeDir();
    *shared = runtime.isEmpty() || !QDir(runtime).exists();
    // The user id keeps users apart in the temporary folder: for user 1000 the name ends in -1000.
    return *shared ? QDir::tempPath() + QStringLiteral("/" BRISVALE_APP_ID "-%1").arg(::getuid()) : runtime;
}

// Waits for the descriptor to be ready, within the deadline.
bool waitFor(int descriptor, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        struct pollfd item = {descriptor, events, 0};
        const qint64 left = deadline.remainingTime();
        // With 500 ms left it polls for 500 ms. A deadline that never expires gives a negative
        // value, which poll takes as no limit.
        const int ready = ::poll(&item, 1, static_cast<int>(std::min<qint64>(left, 60000)));
        // Errors and hang-ups count as ready too; the send or recv that follows reports them.
        if (ready > 0)
            return true;
        // Only an interrupted poll is repeated, with the time then left.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// runtimeFolder() also fills m_sharedFolder while m_folder is being initialised.
SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_folder(runtimeFolder(&m_sharedFolder)) {}

QString SingleInstance::serverName() const
{
    return m_folder + QStringLiteral("/" BRISVALE_APP_ID "-%1.socket").arg(::getuid());
}

QString SingleInstance::lockPath() const
{
    return m_folder + QStringLiteral("/" BRISVALE_APP_ID "-%1.lock").arg(::getuid());
}

QString SingleInstance::folderProblem(bool make) const
{
    // An empty text means no objection, and a runtime folder is not examined at all.
    if (!m_sharedFolder)
        return QString();
    bool missing = false;
    const QString problem = make ? PrivateFolder::make(m_folder) : PrivateFolder::check(m_folder, &missing);
    if (problem.isEmpty())
        return QString();
    return QStringLiteral(
               "Brisvale Reminder keeps its lock and socket only in a folder that is this user's alone, "
               "and %1. Remove it, or set XDG_RUNTIME_DIR.")
        .arg(problem);
}

bool SingleInstance::becomePrimary()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // Does not wait; the lock is held for as long as m_lock keeps it.
    if (!m_lock->tryLock(0))
        return false;
    // Listening starts only under the lock. If it fails, this process is still the primary, just
    // out of reach.
    if (const QString error = m_listener.listen(serverName()); !error.isEmpty())
        qCWarning(lcApp, "later starts and the command line cannot reach this instance: %s",
                  qPrintable(error));
    return true;
}

SingleInstance::Exchange SingleInstance::exchange(const QByteArray& request, int timeoutMs) const
{
    const QByteArray path = QFile::encodeName(serverName());
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Leaves room for the closing zero: where sun_path has 108 bytes, a path of 107 fits and one
    // of 108 does not.
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return {};
    if (QString problem = folderProblem(false); !problem.isEmpty())
        return {Exchange::Outcome::Refused, {}, std::move(problem)};
    // Where the folder is shared (no runtime folder), a socket of another user is not ours to talk to.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return {};
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return {};
    const auto closeOnReturn = qScopeGuard([descriptor] { ::close(descriptor); });
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // Made non-blocking after connecting, so that from here on only waitFor() waits and the
    // deadline holds.
    const int flags = ::fcntl(descriptor, F_GETFL);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);

    // One deadline covers sending and receiving together.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray out = request + '\n';
    qsizetype sent = 0;
    while (sent < out.size()) {
        if (!waitFor(descriptor, POLLOUT, deadline))
            return {Exchange::Outcome::NoAnswer, {}, {}};
        // May take only part: if 4 of 10 bytes go out, the next round starts at offset 4.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process.
        const ssize_t n =
            ::send(descriptor, out.constData() + sent, static_cast<size_t>(out.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return {Exchange::Outcome::NoAnswer, {}, {}};
        if (n > 0)
            sent += n;
    }
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains('\n')) {
        // The size is checked before each read, so an answer without a newline cannot grow without
        // end.
        if (answer.size() > 64 * 1024 * 1024 || !waitFor(descriptor, POLLIN, deadline))
            return {Exchange::Outcome::NoAnswer, {}, {}};
        const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, 0);
        // The peer closed; what has come so far counts only if it holds a newline.
        if (n == 0)
            break;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return {Exchange::Outcome::NoAnswer, {}, {}};
        if (n > 0)
            answer.append(buffer, n);
    }
    if (!answer.contains('\n'))
        return {Exchange::Outcome::NoAnswer, {}, {}};
    // Anything after the first newline is dropped: "ok\nmore" gives "ok".
    return {Exchange::Outcome::Answered, answer.left(answer.indexOf('\n')), {}};
}
