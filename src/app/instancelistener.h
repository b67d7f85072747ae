#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

class QLocalSocket;
class QSocketNotifier;

// The listening end of the per-user socket: takes one request line from each client of this user
// and writes one answer line back. Running out of descriptors never closes it: while the app is at
// its limit (of descriptors, or of clients at once) it stops taking connections, which wait in the
// socket's queue, and drops first the clients that have sent nothing for a while.
class InstanceListener : public QObject
{
    Q_OBJECT
public:
    // Turns one request line into one answer line; runs on the main thread.
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    explicit InstanceListener(QObject* parent = nullptr);
    ~InstanceListener() override;

    // Listens at path, replacing a socket file a process that died left there. "" or the error.
    QString listen(const QString& path);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // The most clients served at once; far above what people and scripts open, far below the
    // descriptors the rest of the app needs.
    static constexpr int maximumClients = 64;
    // A client that has sent nothing for this long is dropped first when the app is at a limit.
    static constexpr int idleMs = 250;
    // A client is dropped when its whole request and answer take longer than this.
    static constexpr int requestDeadlineMs = 5000;

private:
    void acceptPending();
    void serve(int descriptor);
    // Drops every client that has sent nothing for idleMs and has no answer on its way; true when
    // one was dropped.
    bool dropIdleClients();
    void pauseAccepting();
    void resumeAccepting();

    struct Client
    {
        qint64 lastHeardMs = 0;
        bool answered = false;
    };

    int m_descriptor = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_resume; // tries again while at the limit, in case nothing else frees a descriptor
    QElapsedTimer m_clock;
    QHash<QLocalSocket*, Client> m_clients;
    Handler m_handler;
};
