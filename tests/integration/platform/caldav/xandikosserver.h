#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// Xandikos on 127.0.0.1, plain http and no sign-in (it has none): a second CalDAV server whose
// code shares nothing with Radicale's.
class XandikosServer
{
public:
    ~XandikosServer();
    bool start();
    QString errorString() const { return m_error; }
    QUrl root() const;
    QUrl url(const QString& path) const { return root().resolved(QUrl(path)); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
