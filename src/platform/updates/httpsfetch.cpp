#include "httpsfetch.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr int maximumRedirects = 5;
constexpr int transferTimeoutMs = 30000;
} // namespace

HttpsFetch::HttpsFetch(QNetworkAccessManager& network, QUrl url, qint64 limit, int deadlineMs,
                       QIODevice* sink, QObject* parent)
    : QObject(parent), m_network(network), m_url(std::move(url)), m_limit(limit), m_deadlineMs(deadlineMs),
      m_sink(sink)
{
}

HttpsFetch::~HttpsFetch()
{
    dropReply();
}

bool HttpsFetch::isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

void HttpsFetch::start()
{
    if (!isHttps(m_url)) {
        // Asynchronous like every other outcome, so callers handle one path.
        QTimer::singleShot(0, this, [this] { finish(Problem::NotHttps); });
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setTransferTimeout(transferTimeoutMs);
    // Uncompressed, so the limit counts the bytes on the wire and no small reply inflates past it.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // The transfer timeout only notices silence: a server that sends a byte now and then would
    // keep the transfer, and every later check, waiting for good.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { finish(Problem::TooSlow); });
    m_deadline->start(m_deadlineMs);

    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpsFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpsFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpsFetch::onFinished);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpsFetch::onRedirected);
}

void HttpsFetch::onRedirected(const QUrl& target)
{
    const QUrl absolute = m_reply->url().resolved(target);
    if (!isHttps(absolute)) {
        finish(Problem::InsecureRedirect);
        return;
    }
    Q_EMIT m_reply->redirectAllowed();
}

void HttpsFetch::onMetaData()
{
    // A redirect's own headers say nothing about the final body.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    // An error page is not read at all: its status says all, and its body could be endless.
    if (status != 200 && status != 0) {
        finish(Problem::HttpStatus, QString::number(status));
        return;
    }
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_limit)
        finish(Problem::TooLarge);
}

void HttpsFetch::onReadyRead()
{
    QNetworkReply* reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // Bytes of a redirect or of an answer without a status: not wanted, but counted, so no
        // body is taken without limit.
        m_discarded += reply->skip(reply->bytesAvailable());
        if (m_discarded > m_limit)
            finish(Problem::TooLarge);
        return;
    }
    const QByteArray chunk = reply->readAll();
    if (m_received + chunk.size() > m_limit) {
        finish(Problem::TooLarge);
        return;
    }
    if (m_sink) {
        if (m_sink->write(chunk) != chunk.size()) {
            finish(Problem::WriteFailed, m_sink->errorString());
            return;
        }
    } else {
        m_body.append(chunk);
    }
    m_received += chunk.size();
    Q_EMIT progress(m_received);
}

void HttpsFetch::onFinished()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200 &&
        m_reply->error() != QNetworkReply::TooManyRedirectsError) {
        finish(Problem::HttpStatus, QString::number(status.toInt()));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        finish(Problem::Network, m_reply->errorString());
        return;
    }
    onReadyRead();
    if (!m_done)
        finish(Problem::None);
}

void HttpsFetch::finish(Problem problem, const QString& detail)
{
    if (m_done)
        return;
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    m_problem = problem;
    m_detail = detail;
    if (problem != Problem::None)
        m_body.clear();
    dropReply();
    Q_EMIT finished();
}

void HttpsFetch::dropReply()
{
    // Held in a plain pointer: the QPointer could be cleared between the calls.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
