/*
 * Runs a Radicale CalDAV server as a child process on the loopback address, over plain HTTP or
 * TLS, and talks to it as a client. Configuration, users, certificate and storage sit in one
 * directory, so what the server holds outlives a stop() and is there at the next start(). start()
 * writes the configuration, launches the process and reads its log until the bound port appears;
 * the port is then kept for later starts. root(), url() and the blocking request() build on that
 * port, so they are of use only after a start() that returned true.
 */
#include "radicaleserver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <cstdio>

RadicaleServer::RadicaleServer(Transport transport) : m_transport(transport)
{
    m_network.setProxy(QNetworkProxy::NoProxy);
    // Radicale's log tells the port it bound; the rest of the log is passed on, requests aside.
    m_process.setReadChannel(QProcess::StandardError);
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] { readLog(); });
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

// Replaces the whole file on each call, and counts a short write as a failure.
bool RadicaleServer::writeFile(const QString& name, const QByteArray& text)
{
    QFile file(m_dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Rewrites the file from the full list, one user:password per line, which is the form that
// "htpasswd_encryption = plain" in start() expects.
void RadicaleServer::addUser(const QString& user, const QString& password)
{
    m_users.append(user + u':' + password);
    writeFile(QStringLiteral("users"), m_users.join(u'\n').toUtf8() + '\n');
}

QUrl RadicaleServer::root() const
{
    const QString scheme = m_transport == Transport::Tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(m_port));
}

QUrl RadicaleServer::url(const QString& path) const
{
    return root().resolved(QUrl(path));
}

// The path is appended as it stands, so it has to begin with a slash. The prefix is where Radicale
// keeps its collections below the filesystem_folder that start() sets.
QString RadicaleServer::collectionFolder(const QString& path) const
{
    return m_dir.filePath(QStringLiteral("storage/collection-root") + path);
}

bool RadicaleServer::start()
{
    // Port 0 means that no start has succeeded yet. Later starts reuse the certificate, so clients
    // that trust it can still connect after a restart.
    if (m_port == 0 && m_transport == Transport::Tls) {
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        // Self-signed, with the key unencrypted so that the server can load it without a
        // passphrase. The address is also a subjectAltName, as clients check an IP host against
        // that entry.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                       QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl: ") + QString::fromUtf8(openssl.readAllStandardError());
            return false;
        }
        m_certificates = QSslCertificate::fromPath(certificatePath());
    }
    // Gives htpasswd_filename a file to name when addUser() has not written one.
    if (m_port == 0 && m_users.isEmpty())
        writeFile(QStringLiteral("users"), QByteArray());
    // Each variant ends in a newline because it is inserted between the hosts line and [auth],
    // which keeps its keys in the [server] section.
    const QString tls = m_transport == Transport::Tls
                            ? QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n")
                                  .arg(certificatePath(), m_dir.filePath(QStringLiteral("key.pem")))
                            : QStringLiteral("ssl = False\n");
    // Port 0 the first time: Radicale binds a free port itself and says which. Started again, it
    // binds the same port, so the clients find it where they left it.
    writeFile(
        QStringLiteral("radicale.conf"),
        QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%2"
                       "[auth]\ntype = htpasswd\nhtpasswd_filename = %3\nhtpasswd_encryption = plain\n"
                       "[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = %4\n[web]\ntype = none\n"
                       "[logging]\nlevel = info\n")
            .arg(m_port)
            .arg(tls, m_dir.filePath(QStringLiteral("users")), m_dir.filePath(QStringLiteral("storage")))
            .toUtf8());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral("radicale"),
                    {QStringLiteral("--config"), m_dir.filePath(QStringLiteral("radicale.conf"))});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    // After a restart the old port would still be here and end the loop below before the new
    // process listens.
    m_listening = 0;
    const QDeadlineTimer deadline(30000);
    while (m_listening == 0 && !deadline.hasExpired()) {
        // A server that exits early, say over its configuration, is reported at once and not after
        // the full 30 seconds.
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("radicale exited");
            return false;
        }
        m_process.waitForReadyRead(300);
        readLog();
    }
    if (m_listening == 0) {
        m_error = QStringLiteral("radicale does not listen");
        return false;
    }
    // Set only on success, so a failed first start is followed by another first start. If the log
    // said 40123, the next configuration asks for 40123.
    m_port = m_listening;
    return true;
}

void RadicaleServer::readLog()
{
    static const QRegularExpression listening(QStringLiteral("Listening on '\\[127\\.0\\.0\\.1\\]:(\\d+)'"));
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(line));
        if (match.hasMatch())
            m_listening = match.captured(1).toUShort();
        else if (!line.contains("[INFO]") && !line.contains("[DEBUG]"))
            std::fputs(line.constData(), stderr);
    }
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // as a crash or a pulled cable would: no goodbye to the clients
    // The process has to be gone before start() can launch it again on the same port.
    m_process.waitForFinished(10000);
}

// Blocks in a local event loop until the reply finishes or 30 seconds pass. Without an HTTP
// response, as when the server is down, the status is 0.
RadicaleServer::Answer RadicaleServer::request(const QByteArray& verb, const QString& path,
                                               const QString& user, const QString& password,
                                               const QByteArray& body,
                                               const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest request(url(path));
    if (m_transport == Transport::Tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_certificates);
        request.setSslConfiguration(tls);
    }
    // Sent with the first request, so no 401 challenge has to be answered. The caller's headers
    // come after it and replace one of the same name.
    request.setRawHeader("Authorization", "Basic " + (user + u':' + password).toUtf8().toBase64());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = m_network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished() again, and the loop would then
    // run until the timer.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.etag = reply->rawHeader("ETag");
    reply->deleteLater();
    return answer;
}

bool RadicaleServer::makeCalendar(const QString& path, const QString& name, const QStringList& components,
                                  const QString& user, const QString& password)
{
    QByteArray comps;
    for (const QString& component : components)
        comps += "<C:comp name=\"" + component.toUtf8() + "\"/>";
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                            "<D:set><D:prop><D:displayname>" +
                            name.toUtf8() + "</D:displayname><C:supported-calendar-component-set>" + comps +
                            "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
    // 201 Created is the one answer that counts as success; a refusal, or status 0 for no
    // response, gives false.
    return request("MKCALENDAR", path, user, password, body, {{"Content-Type", "application/xml"}}).status ==
           201;
}
