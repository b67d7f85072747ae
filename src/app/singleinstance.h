#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One process per user: the first start holds a lock and listens; a later start hands its
// request to the first one and exits, so two processes never write the same files.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // True when this process is now the one instance.
    bool becomePrimary();
    // Sends a request to the running instance; true when it was delivered.
    bool sendToPrimary(const QByteArray& request);

    QString lockPath() const;
    QString serverName() const;

Q_SIGNALS:
    void requestReceived(const QByteArray& request);

private:
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
