#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// Stands between a client and a plain-http server on this machine and passes everything on, but
// the answers to the calendar-multiget requests it is told to stall stop after their first bytes,
// with the connection left open: a server that hangs in the middle of a batch.
class StallingProxy : public QObject
{
public:
    explicit StallingProxy(quint16 upstream);

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString& path) const;

    // Batches are numbered from 1 in the order they are first asked for; a multiget asking for
    // some of a batch's items again (a retry) belongs to that batch. The first request of each of
    // these batches stalls, its retries do not.
    void stallBatches(const QSet<int>& numbers) { m_stalled = numbers; }
    // From this batch on, every request stalls, retries too.
    void stallBatchesFrom(int number) { m_stallFrom = number; }
    void stallNothing();

    struct Multiget
    {
        int batch = 0;      // its number
        int items = 0;      // how many it asked for
        bool retry = false; // of a batch asked for before
        bool stalled = false;
    };
    const QList<Multiget>& multigets() const { return m_multigets; }
    int requestCount() const { return m_requests; }

private:
    struct Connection;
    void accept();
    void readRequests(Connection* connection);

    QTcpServer m_server;
    quint16 m_upstream;
    QSet<int> m_stalled;
    int m_stallFrom = 0;
    QList<QSet<QByteArray>> m_batches; // the hrefs of each
    QList<Multiget> m_multigets;
    int m_requests = 0;
};
