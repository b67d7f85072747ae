#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One GET of an https address that never follows a redirect off https, never takes more than a
// set number of bytes and never lasts longer than its deadline, however slowly the bytes come. The
// body goes to a device when one is given, otherwise it stays in memory.
class HttpsFetch : public QObject
{
    Q_OBJECT
public:
    enum class Problem {
        None,
        NotHttps,         // the address itself is not https
        InsecureRedirect, // a redirect to an address that is not https
        TooLarge,         // more bytes than the limit
        HttpStatus,       // an answer other than 200; detail() holds the status code
        Network,          // connection, TLS or timeout; detail() holds the network's own text
        WriteFailed,      // the device refused the bytes; detail() holds its error
        TooSlow,          // the deadline passed before the transfer ended
    };

    // deadlineMs counts from start() to the last byte, redirects included.
    HttpsFetch(QNetworkAccessManager& network, QUrl url, qint64 limit, int deadlineMs,
               QIODevice* sink = nullptr, QObject* parent = nullptr);
    ~HttpsFetch() override;

    // finished() follows exactly once, also when the address is refused before any request.
    void start();

    Problem problem() const { return m_problem; }
    QString detail() const { return m_detail; }
    QByteArray body() const { return m_body; }
    qint64 received() const { return m_received; }

    static bool isHttps(const QUrl& url);

Q_SIGNALS:
    void progress(qint64 received);
    void finished();

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onRedirected(const QUrl& target);
    void finish(Problem problem, const QString& detail = {});
    void dropReply();

    QNetworkAccessManager& m_network;
    QUrl m_url;
    qint64 m_limit;
    int m_deadlineMs;
    QTimer* m_deadline = nullptr;
    QIODevice* m_sink;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    qint64 m_received = 0;
    qint64 m_discarded = 0;
    Problem m_problem = Problem::None;
    QString m_detail;
    bool m_done = false;
};
