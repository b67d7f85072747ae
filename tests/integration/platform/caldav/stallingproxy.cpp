/*
 * Relays plain HTTP between a client and a server on this machine. What the client sends is
 * gathered until a request is whole, then counted, edited and passed on, while answers go back
 * unparsed, chunk by chunk. A stall is therefore a byte budget on the connection, set before the
 * request it concerns goes out. The batches seen so far are kept for the whole proxy, not per
 * connection, so a retry over a new connection is still known as one.
 */
#include "stallingproxy.h"

#include <QTcpSocket>

namespace {

// Enough of an answer that its first responses come through whole before it stops.
constexpr qint64 stalledAnswerBytes = 24 * 1024;

} // namespace

// Lives as long as its client socket. The upstream socket is a child of the client and goes with
// it.
struct StallingProxy::Connection
{
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    QByteArray request;   // read from the client, not yet passed on whole
    qint64 passOnly = -1; // bytes of the answer still passed on, when it stalls; -1: all
};

StallingProxy::StallingProxy(quint16 upstream) : m_upstream(upstream)
{
    connect(&m_server, &QTcpServer::newConnection, this, &StallingProxy::accept);
}

QUrl StallingProxy::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

// Batches already seen keep their numbers, and a connection that has begun to stall stays stalled.
void StallingProxy::stallNothing()
{
    m_stalled.clear();
    m_stallFrom = 0;
}

void StallingProxy::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        auto* connection = new Connection{client, new QTcpSocket(client), {}, -1};
        connection->upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
        connect(client, &QTcpSocket::readyRead, this, [this, connection] { readRequests(connection); });
        // Requests that came before the upstream was connected wait in the buffer, and this call
        // sends them on.
        connect(connection->upstream, &QTcpSocket::connected, this,
                [this, connection] { readRequests(connection); });
        connect(connection->upstream, &QTcpSocket::readyRead, client, [connection] {
            QByteArray answer = connection->upstream->readAll();
            // With 24576 bytes allowed, a chunk of 16384 leaves 8192, and a next one of 10000 is
            // cut to 8192 and leaves 0. From then on nothing passes, as 0 still counts as
            // stalling.
            if (connection->passOnly >= 0) {
                answer.truncate(connection->passOnly);
                connection->passOnly -= answer.size();
            }
            connection->client->write(answer);
        });
        // A stalled answer keeps its connection open, as a server that hangs does.
        connect(connection->upstream, &QTcpSocket::disconnected, client, [connection] {
            if (connection->passOnly < 0)
                connection->client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QObject::destroyed, [connection] { delete connection; });
    }
}

void StallingProxy::readRequests(Connection* connection)
{
    connection->request += connection->client->readAll();
    while (connection->upstream->state() == QAbstractSocket::ConnectedState) {
        const qsizetype headEnd = connection->request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : connection->request.left(headEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toLongLong();
        }
        // The blank line takes 4 bytes: a head of 200 and a Content-Length of 300 make 504.
        // Without that header the request ends at the blank line.
        const qsizetype size = headEnd + 4 + length;
        if (connection->request.size() < size)
            return;
        QByteArray request = connection->request.left(size);
        connection->request.remove(0, size);
        // Answers as they are, not compressed, so that a cut answer holds some whole items.
        const qsizetype encoding = request.left(headEnd).toLower().indexOf("\r\naccept-encoding:");
        // Cuts from the line break before the header up to the one after it, so the lines around
        // it stay apart.
        if (encoding >= 0)
            request.remove(encoding, request.indexOf("\r\n", encoding + 2) - encoding);
        ++m_requests;
        if (request.contains("calendar-multiget")) {
            QSet<QByteArray> hrefs;
            for (qsizetype at = request.indexOf("<D:href>"); at >= 0;
                 at = request.indexOf("<D:href>", at + 1))
                hrefs.insert(request.mid(at, request.indexOf("</D:href>", at) - at));
            Multiget multiget;
            multiget.items = static_cast<int>(hrefs.size());
            // A retry asks for a subset of an earlier batch: after {a, b, c} as batch 1, {b, c} is
            // batch 1 again, while {c, d} is new and becomes batch 2.
            for (qsizetype i = 0; i < m_batches.size() && multiget.batch == 0; ++i)
                if (m_batches.at(i).contains(hrefs))
                    multiget.batch = static_cast<int>(i + 1);
            multiget.retry = multiget.batch > 0;
            if (!multiget.retry) {
                m_batches.append(hrefs);
                multiget.batch = static_cast<int>(m_batches.size());
            }
            multiget.stalled = (m_stalled.contains(multiget.batch) && !multiget.retry) ||
                               (m_stallFrom > 0 && multiget.batch >= m_stallFrom);
            if (multiget.stalled)
                connection->passOnly = stalledAnswerBytes;
            m_multigets.append(multiget);
        }
        connection->upstream->write(request);
    }
}
