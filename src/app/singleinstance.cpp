#include "singleinstance.h"

#include "instancerequest.h"
#include "xdgfolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTimer>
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

QString runtimeFolder()
{
    const QString runtime = XdgFolders::runtimeDir();
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
}

// A connection that sends nothing useful is dropped after this long.
constexpr int requestDeadlineMs = 5000;

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Waits for the descriptor to be ready, within the deadline.
bool waitFor(int descriptor, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        struct pollfd item = {descriptor, events, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&item, 1, static_cast<int>(std::min<qint64>(left, 60000)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

QString SingleInstance::serverName() const
{
    return runtimeFolder() + QStringLiteral("/" BRISVALE_APP_ID "-%1.socket").arg(::getuid());
}

QString SingleInstance::lockPath() const
{
    return runtimeFolder() + QStringLiteral("/" BRISVALE_APP_ID "-%1.lock").arg(::getuid());
}

bool SingleInstance::becomePrimary()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0))
        return false;
    QLocalServer::removeServer(serverName()); // left by a process that died
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    m_server.listen(serverName());
    return true;
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(longestInstanceLine + 1);
    QTimer::singleShot(requestDeadlineMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > longestInstanceLine)
                socket->abort(); // no line end within the limit
            return;
        }
        const QByteArray line = socket->readLine(longestInstanceLine + 1).trimmed();
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        const QByteArray answer = m_handler ? m_handler(line) : QByteArray("{\"ok\":true}");
        socket->write(answer + '\n');
        socket->flush();
        socket->disconnectFromServer();
    });
}

SingleInstance::Exchange SingleInstance::exchange(const QByteArray& request, int timeoutMs) const
{
    const QByteArray path = QFile::encodeName(serverName());
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return {};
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
    const int flags = ::fcntl(descriptor, F_GETFL);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);

    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray out = request + '\n';
    qsizetype sent = 0;
    while (sent < out.size()) {
        if (!waitFor(descriptor, POLLOUT, deadline))
            return {Exchange::Outcome::NoAnswer, {}};
        const ssize_t n =
            ::send(descriptor, out.constData() + sent, static_cast<size_t>(out.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return {Exchange::Outcome::NoAnswer, {}};
        if (n > 0)
            sent += n;
    }
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains('\n')) {
        if (answer.size() > 64 * 1024 * 1024 || !waitFor(descriptor, POLLIN, deadline))
            return {Exchange::Outcome::NoAnswer, {}};
        const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return {Exchange::Outcome::NoAnswer, {}};
        if (n > 0)
            answer.append(buffer, n);
    }
    if (!answer.contains('\n'))
        return {Exchange::Outcome::NoAnswer, {}};
    return {Exchange::Outcome::Answered, answer.left(answer.indexOf('\n'))};
}
