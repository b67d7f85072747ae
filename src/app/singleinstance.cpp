#include "singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <unistd.h>

namespace {
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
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
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray line = socket->readLine().trimmed();
                if (!line.isEmpty())
                    Q_EMIT requestReceived(line);
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    m_server.listen(serverName());
    return true;
}

bool SingleInstance::sendToPrimary(const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(request + '\n');
    socket.flush();
    if (!socket.waitForReadyRead(2000))
        return false;
    return socket.readLine().trimmed() == "ok";
}
