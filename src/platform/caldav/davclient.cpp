/*
 * Sends a request to the CalDAV server and blocks until the answer is complete, has failed or has
 * been cut off. Both public entry points lead into one loop that follows redirects by hand, so
 * that scope and address are checked and the credentials decided anew at each hop. A single hop
 * runs a local event loop around Qt's asynchronous reply, with a size limit and an overall
 * deadline, then sorts the result into a failure kind. Ordinary HTTP refusals such as 404 or 412
 * are not failures here: the caller reads them from the status.
 */
#include "davclient.h"

#include "collectionmember.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <algorithm>

namespace {

// Counts redirects followed, not requests: hops 0 to 5 make at most six requests, and a redirect
// in the sixth answer is an error.
constexpr int maxRedirects = 5;

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) ||
           address == QHostAddress(QHostAddress::LocalHostIPv6);
}

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

DavClient::DavClient(const QUrl& origin, const QString& user, const QString& password,
                     const QList<QSslCertificate>& extraCaCertificates)
    : m_origin(origin), m_extraCa(extraCaCertificates)
{
    m_authorization = "Basic " + (user + u':' + password).toUtf8().toBase64();
    // Qt must not follow redirects itself, or the next address would be contacted without passing
    // the checks in sendFollowing and sendOnce.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // No cookies: each request carries its own credentials.
    m_network.setCookieJar(nullptr);
}

bool DavClient::allowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

// Scheme, host and effective port must all match, so http and https on one host are different
// origins. This decides whether a request carries the password.
bool DavClient::sameOrigin(const QUrl& url) const
{
    return url.scheme() == m_origin.scheme() &&
           url.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(url) == defaultPort(m_origin);
}

bool DavClient::inScope(const QUrl& url) const
{
    // An empty scope means no limit, not that nothing is allowed; discovery can thus run before
    // limitTo is called.
    if (m_scope.isEmpty())
        return true;
    return std::any_of(m_scope.cbegin(), m_scope.cend(),
                       [&url](const QUrl& collection) { return insideCollection(collection, url); });
}

DavReply DavClient::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                         const QList<QPair<QByteArray, QByteArray>>& headers, int depth)
{
    return sendFollowing(method, url, body, headers, depth, nullptr);
}

DavReply DavClient::stream(const QByteArray& method, const QUrl& url, const QByteArray& body,
                           const QList<QPair<QByteArray, QByteArray>>& headers, int depth,
                           const BodySink& sink)
{
    // Passing the sink's address is enough, because the call returns only after the last piece has
    // been delivered.
    return sendFollowing(method, url, body, headers, depth, &sink);
}

// Method, body and headers go out unchanged at each hop, so a REPORT stays a REPORT after a 301 or
// 302 instead of turning into a GET.
DavReply DavClient::sendFollowing(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                  const QList<QPair<QByteArray, QByteArray>>& headers, int depth,
                                  const BodySink* sink)
{
    QUrl target = url;
    for (int hop = 0;; ++hop) {
        // Tested inside the loop so that a redirect cannot lead out of the allowed collections
        // either.
        if (!inScope(target)) {
            DavReply refused;
            refused.url = target;
            refused.failure = DavFailure::Protocol;
            refused.detail =
                QStringLiteral("%1 is outside the account's lists").arg(target.toDisplayString());
            return refused;
        }
        DavReply reply = sendOnce(method, target, body, headers, depth, sink);
        const bool redirect = reply.status == 301 || reply.status == 302 || reply.status == 303 ||
                              reply.status == 307 || reply.status == 308;
        if (!redirect || reply.failure != DavFailure::None)
            return reply;
        // Comes before the hop limit and leaves failure at None. The caller recognises this case
        // by the 3xx status, for which ok() is false.
        if (m_stopElsewhere && !reply.url.isEmpty() && !sameOrigin(reply.url))
            return reply;
        if (hop == maxRedirects || reply.url.isEmpty()) {
            reply.failure = DavFailure::Protocol;
            reply.detail = QStringLiteral("too many redirects");
            return reply;
        }
        // A redirect to plain http elsewhere would send the password in the clear.
        if (target.scheme() == QLatin1String("https") && reply.url.scheme() != QLatin1String("https") &&
            !isLoopback(reply.url)) {
            reply.failure = DavFailure::Refused;
            reply.detail = reply.url.toString();
            return reply;
        }
        target = reply.url;
    }
}

DavReply DavClient::sendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers, int depth,
                             const BodySink* sink)
{
    DavReply result;
    result.url = url;
    // Covers redirect targets too, as each hop passes here. A refused address does not add to the
    // request count.
    if (!allowedAddress(url)) {
        result.failure = DavFailure::Refused;
        result.detail = url.toDisplayString();
        return result;
    }
    QNetworkRequest request(url);
    // This limits the silence between bytes; the deadline timer further down limits the whole
    // exchange.
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // After a redirect to another origin the request still goes out, but without credentials.
    if (sameOrigin(url))
        request.setRawHeader("Authorization", m_authorization);
    if (depth >= 0)
        request.setRawHeader("Depth", QByteArray::number(depth));
    // A body without its own Content-Type is labelled as XML, so a caller that sends calendar text
    // must name the type itself.
    const bool typed = std::any_of(headers.cbegin(), headers.cend(),
                                   [](const auto& header) { return header.first == "Content-Type"; });
    if (!body.isEmpty() && !typed)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/xml; charset=utf-8"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    if (url.scheme() == QLatin1String("https") && !m_extraCa.isEmpty()) {
        // Starts from the default configuration, so the extra certificates add to the usual
        // authorities instead of replacing them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCa);
        request.setSslConfiguration(tls);
    }

    ++m_requests;
    QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
    QStringList tlsProblems;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&tlsProblems](const QList<QSslError>& errors) {
        // Never ignored: the reply then fails, and the reasons go into the message.
        for (const QSslError& error : errors)
            tlsProblems.append(error.errorString());
    });
    // Past the limit the answer is dropped, and a server that sends a byte now and then, which the
    // transfer timeout never catches, meets the deadline.
    bool tooLarge = false;
    // Both flags are needed because abort() leaves a generic cancel error on the reply; they tell
    // these two aborts apart from each other and from a transfer timeout.
    bool overdue = false;
    QObject watch; // ends the connections below with this call
    // Only a 2xx body may reach the sink. The text of an error or redirect goes into result.body,
    // or it would be parsed as part of the answer.
    const auto streamed = [sink, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return sink && status >= 200 && status < 300;
    };
    qint64 passed = 0;
    // The piece that crosses the limit is dropped, but earlier ones have already reached the sink.
    // A caller that streams must therefore check the reply before relying on what it gathered.
    const auto pass = [this, &streamed, &tooLarge, &passed, sink, reply] {
        if (tooLarge || !reply->isOpen() || !streamed() || reply->bytesAvailable() <= 0)
            return;
        const QByteArray piece = reply->readAll();
        passed += piece.size();
        if (passed > m_maxReplyBytes) {
            // Set before abort(), which can emit signals at once and re-enter these handlers.
            tooLarge = true;
            reply->abort();
            return;
        }
        (*sink)(piece);
    };
    if (sink)
        QObject::connect(reply, &QNetworkReply::readyRead, &watch, pass);
    // The announced total counts as well, so an answer with too large a Content-Length ends before
    // it is downloaded. An unknown total is -1 and passes. Exactly the limit is still accepted.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &watch,
                     [this, reply, &tooLarge](qint64 received, qint64 total) {
                         if (!tooLarge && (received > m_maxReplyBytes || total > m_maxReplyBytes)) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &watch, [reply, &overdue] {
        overdue = true;
        reply->abort();
    });
    deadline.start(m_deadlineMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, and the loop would never
    // quit. User input is held back while waiting, but timers and other network events still run.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // Hands on bytes that arrived without a readyRead of their own. It can still find the answer
    // too large, so it must precede the checks below.
    if (!overdue)
        pass();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!streamed())
        result.body = reply->readAll();
    result.etag = reply->rawHeader("ETag");
    if (reply->hasRawHeader("Location"))
        result.url = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // The order matters. The two aborts come first because they also leave a network error behind,
    // and 401 is tested before the general errors so that it asks for a new sign-in rather than a
    // later retry. A connection lost halfway can carry status 200 and still ends as Unreachable.
    if (tooLarge) {
        result.body.clear();
        result.tooLarge = true;
        result.failure = DavFailure::Protocol;
        result.detail = QStringLiteral("an answer larger than %1 MB").arg(m_maxReplyBytes / (1024 * 1024));
    } else if (overdue) {
        result.body.clear();
        result.failure = DavFailure::Unreachable;
        result.detail = QStringLiteral("no complete answer within %1 s").arg(m_deadlineMs / 1000);
    } else if (!tlsProblems.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
        result.failure = DavFailure::Tls;
        result.detail = tlsProblems.isEmpty() ? errorText : tlsProblems.join(QStringLiteral("; "));
    } else if (result.status == 401) {
        result.failure = DavFailure::SignIn;
        result.detail = errorText;
    } else if (result.status >= 500 || result.status == 429 ||
               (result.status == 0 && error != QNetworkReply::NoError) ||
               (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)) {
        // The last case: the connection failed or stalled after the answer had begun, so what came
        // is not all of it.
        result.failure = DavFailure::Unreachable;
        result.detail = result.status >= 500 || result.status == 429
                            ? QStringLiteral("HTTP %1").arg(result.status)
                            : errorText;
    }
    return result;
}
