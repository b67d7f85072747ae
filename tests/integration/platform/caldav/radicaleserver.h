#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Radicale on 127.0.0.1 with htpasswd sign-in and TLS, under a certificate made for the test and
// trusted by nothing but the test. Stopping and starting it again keeps its port and its data.
// Plain http instead, for a test that stands between the client and the server and reads what
// passes.
class RadicaleServer
{
public:
    enum class Transport { Tls, PlainHttp };
    explicit RadicaleServer(Transport transport = Transport::Tls);
    ~RadicaleServer();

    bool start(); // makes the certificate and the configuration on first use
    void stop();
    QString errorString() const { return m_error; }

    void addUser(const QString& user, const QString& password);
    QUrl root() const;
    QUrl url(const QString& path) const;
    QList<QSslCertificate> certificates() const { return m_certificates; }
    QString certificatePath() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    // The folder where Radicale keeps a collection's items, one .ics per item.
    QString collectionFolder(const QString& path) const;

    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    // A request of another client (the test's own, not the engine's), signed in as user.
    Answer request(const QByteArray& verb, const QString& path, const QString& user, const QString& password,
                   const QByteArray& body = QByteArray(),
                   const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Makes a calendar collection for these components ("VTODO", "VEVENT").
    bool makeCalendar(const QString& path, const QString& name, const QStringList& components,
                      const QString& user, const QString& password);

private:
    bool writeFile(const QString& name, const QByteArray& text);
    void readLog();

    Transport m_transport;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_listening = 0; // the port the running server said it bound
    QString m_error;
    QStringList m_users;
    QList<QSslCertificate> m_certificates;
    QNetworkAccessManager m_network;
};
