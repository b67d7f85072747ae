/*
 * Accepts local connections on a Unix socket and gives each a QLocalSocket that lives for one
 * request and one answer. A notifier drives acceptPending, which hands each descriptor to serve;
 * from there socket signals carry the exchange. m_clients is both the count held against
 * maximumClients and the record from which idle clients are picked. While accepting is paused the
 * notifier is off, and either the timer or a destroyed client switches it on again.
 */
#include "instancelistener.h"

#include "instancerequest.h"
#include "logcategories.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The kernel supplies the peer's user id, so the client cannot claim another one. A failed lookup
// counts as a different user.
bool peerIsThisUser(int descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Bytes the client sent that the event loop has not taken yet (it was busy): the client is not
// idle, only not heard yet.
bool hasUnreadBytes(QLocalSocket* socket)
{
    int waiting = 0;
    return ::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
}

// How often accepting is tried again while the app is at a limit that no client leaving lifts.
constexpr int resumeAfterMs = 100;

} // namespace

InstanceListener::InstanceListener(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_resume.setSingleShot(true);
    m_resume.setInterval(resumeAfterMs);
    connect(&m_resume, &QTimer::timeout, this, &InstanceListener::resumeAccepting);
}

InstanceListener::~InstanceListener()
{
    // The clients go first, while the table their goodbyes update still exists.
    const QList<QLocalSocket*> clients = m_clients.keys();
    m_clients.clear();
    for (QLocalSocket* socket : clients) {
        // Without this, deleting the socket would run the destroyed handler, which can switch the
        // notifier on again in the middle of teardown.
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    // Set only once listen has succeeded, so a failed attempt leaves no path to remove here.
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        QFile::remove(m_path);
    }
}

QString InstanceListener::listen(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A name as long as sun_path is refused too, because the zeroed address must keep one byte for
    // the terminator.
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return QStringLiteral("the socket path %1 is too long").arg(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));

    // Non-blocking, because acceptPending loops until accept4 reports EAGAIN; a blocking socket
    // would hang the main thread there.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return systemError("socket");
    // Left by a process that died: the caller holds the lock, so no live instance listens there.
    ::unlink(name.constData());
    // The folder is this user's alone; the socket is made so too.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        // The text is built before close, which may overwrite errno.
        const QString error = systemError("listen");
        ::close(descriptor);
        return error;
    }
    m_descriptor = descriptor;
    m_path = path;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceListener::acceptPending);
    return QString();
}

void InstanceListener::acceptPending()
{
    for (;;) {
        if (m_clients.size() >= maximumClients && !dropIdleClients()) {
            pauseAccepting();
            return;
        }
        const int descriptor = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            serve(descriptor);
            continue;
        }
        const int error = errno;
        // These errors concern one call or one connection, so the next in the queue is tried at
        // once.
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: the connection stays queued until there is room.
        const bool atLimit = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
        // Each retry has removed at least one client, so this cannot go round forever.
        if (atLimit && dropIdleClients())
            continue;
        if (!atLimit)
            qCWarning(lcApp, "the instance socket cannot take a connection (%s); trying again",
                      std::strerror(error));
        pauseAccepting();
        return;
    }
}

void InstanceListener::pauseAccepting()
{
    // A connection left in the queue keeps the descriptor readable, so an enabled notifier would
    // fire again and again without getting anywhere.
    m_notifier->setEnabled(false);
    m_resume.start();
}

void InstanceListener::resumeAccepting()
{
    m_resume.stop();
    m_notifier->setEnabled(true);
}

bool InstanceListener::dropIdleClients()
{
    const qint64 now = m_clock.elapsed();
    QList<QLocalSocket*> idle;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        // A client last heard at 1000 ms counts as idle from 1250 ms on, unless its bytes are
        // still waiting in the kernel.
        if (!it->answered && now - it->lastHeardMs >= idleMs && !hasUnreadBytes(it.key()))
            idle.append(it.key());
    }
    for (QLocalSocket* socket : std::as_const(idle)) {
        m_clients.remove(socket);
        // abort closes the descriptor at once, so the next accept can have it.
        socket->abort();
        socket->deleteLater();
    }
    return !idle.isEmpty();
}

void InstanceListener::serve(int descriptor)
{
    if (!peerIsThisUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_clients.insert(socket, Client{m_clock.elapsed(), false});
    // Every way a client ends comes through here: answered, hung up, aborted or past its deadline.
    // The pointer serves only as a key, since the socket is already being destroyed.
    connect(socket, &QObject::destroyed, this, [this, socket] {
        m_clients.remove(socket);
        if (m_notifier && !m_notifier->isEnabled())
            resumeAccepting();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Room for the longest line and its line end: 65536 + 1 bytes. More than 65536 bytes without a
    // line end is therefore already too long.
    socket->setReadBufferSize(longestInstanceLine + 1);
    // The socket is the timer's context, so the deadline lapses when the socket is destroyed
    // sooner.
    QTimer::singleShot(requestDeadlineMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        const auto client = m_clients.find(socket);
        if (client != m_clients.end())
            client->lastHeardMs = m_clock.elapsed();
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > longestInstanceLine)
                socket->abort(); // no line end within the limit
            return;
        }
        const QByteArray line = socket->readLine(longestInstanceLine + 1).trimmed();
        // One request per client: whatever it sends after the first line is not read as another.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        if (client != m_clients.end())
            client->answered = true;
        const QByteArray answer = m_handler ? m_handler(line) : QByteArray("{\"ok\":true}");
        socket->write(answer + '\n');
        socket->flush();
        // Closes only after the bytes still waiting have been written, so a long answer is not cut
        // off.
        socket->disconnectFromServer();
    });
}
