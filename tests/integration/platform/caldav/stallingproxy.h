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

    // Multigets counted from 1 since the proxy started; each of these numbers stalls.
    void stallMultigets(const QSet<int>& numbers) { m_stalled = numbers; }
    // From number on, every multiget stalls.
    void stallMultigetsFrom(int number) { m_stallFrom = number; }
    void stallNothing();
    // How many items each multiget so far asked for, in order.
    const QList<int>& multigetSizes() const { return m_multigetSizes; }
    int requestCount() const { return m_requests; }

private:
    struct Connection;
    void accept();
    void readRequests(Connection* connection);

    QTcpServer m_server;
    quint16 m_upstream;
    QSet<int> m_stalled;
    int m_stallFrom = 0;
    QList<int> m_multigetSizes;
    int m_requests = 0;
};
