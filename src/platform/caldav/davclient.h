#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>

// Why a request did not give an answer the caller can use.
enum class DavFailure {
    None,
    SignIn,      // 401: the user name or password was refused
    Tls,         // the server's certificate or the TLS handshake was refused; detail says why
    Unreachable, // down, timed out, connection lost, or a 5xx: worth trying again later
    Refused,     // an address this client will not talk to (plain http beyond this machine)
    Protocol,    // an answer that makes no sense here
    LocalFolder, // the list's local folder or sync state could not be written; detail says why
};

struct DavReply
{
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QUrl url; // where the answer came from, after redirects
    DavFailure failure = DavFailure::None;
    QString detail;        // technical reason, for the message shown to the user
    bool tooLarge = false; // the answer went past the size limit and was dropped (a Protocol failure)

    bool ok() const { return failure == DavFailure::None && status >= 200 && status < 300; }
};

// Talks HTTP to one CalDAV server, one request at a time, waiting for each answer with a local
// event loop, so it belongs on the thread of the sync round. The password is only ever sent to the
// origin of the account's address, never after a redirect elsewhere.
class DavClient
{
public:
    DavClient(const QUrl& origin, const QString& user, const QString& password,
              const QList<QSslCertificate>& extraCaCertificates = {});

    // Plain http is only allowed to this machine.
    static bool allowedAddress(const QUrl& url);

    DavReply send(const QByteArray& method, const QUrl& url, const QByteArray& body = QByteArray(),
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}, int depth = -1);
    // As send, but the body of a 2xx answer goes to sink piece by piece as it arrives, and not
    // into the reply: a long multistatus is read while it comes, never held whole.
    using BodySink = std::function<void(const QByteArray& piece)>;
    DavReply stream(const QByteArray& method, const QUrl& url, const QByteArray& body,
                    const QList<QPair<QByteArray, QByteArray>>& headers, int depth, const BodySink& sink);

    // From now on, requests (and the redirects they meet) go only to these collections and their
    // items; anything else fails as a protocol error without being sent.
    void limitTo(const QList<QUrl>& collections) { m_scope = collections; }
    // While on, a redirect to another origin is not followed but answered as it came, with url
    // where it points: the caller decides whether that origin is to be trusted.
    void stopAtRedirectsElsewhere(bool on) { m_stopElsewhere = on; }
    bool sameOrigin(const QUrl& url) const;

    // A request fails when nothing arrives for timeoutMs, when the whole answer takes longer than
    // deadlineMs (a server that trickles), or when the answer grows past maxReplyBytes.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    void setDeadlineMs(int deadlineMs) { m_deadlineMs = deadlineMs; }
    void setMaxReplyBytes(qint64 maxReplyBytes) { m_maxReplyBytes = maxReplyBytes; }
    static constexpr qint64 defaultMaxReplyBytes = 64 * 1024 * 1024;
    // Requests made so far, for the benchmarks.
    int requestCount() const { return m_requests; }
    int itemsFetched() const { return m_itemsFetched; }
    void countFetchedItems(int n) { m_itemsFetched += n; }

private:
    DavReply sendFollowing(const QByteArray& method, const QUrl& url, const QByteArray& body,
                           const QList<QPair<QByteArray, QByteArray>>& headers, int depth,
                           const BodySink* sink);
    DavReply sendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                      const QList<QPair<QByteArray, QByteArray>>& headers, int depth, const BodySink* sink);
    bool inScope(const QUrl& url) const;

    QNetworkAccessManager m_network;
    QUrl m_origin;
    QByteArray m_authorization;
    QList<QSslCertificate> m_extraCa;
    QList<QUrl> m_scope;
    bool m_stopElsewhere = false;
    int m_timeoutMs = 30000;
    int m_deadlineMs = 180000;
    qint64 m_maxReplyBytes = defaultMaxReplyBytes;
    int m_requests = 0;
    int m_itemsFetched = 0;
};
