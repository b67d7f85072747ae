#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// One process per user: the first start holds a lock and listens; a later start, or the command
// line, hands its request to the first one as one line and reads one line of answer, so two
// processes never write the same files. Only processes of the same user are answered.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Turns one request line into one answer line; runs on the main thread.
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    explicit SingleInstance(QObject* parent = nullptr);

    // True when this process is now the one instance; requests then go to the handler.
    bool becomePrimary();
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Sends a request to the running instance and reads its answer. Needs no QCoreApplication.
    struct Exchange
    {
        enum class Outcome {
            NotRunning, // no instance of this user listens: the request was not sent
            NoAnswer,   // one listens but gave no answer in time: the request may have been acted on
            Answered,
        };
        Outcome outcome = Outcome::NotRunning;
        QByteArray answer;
    };
    Exchange exchange(const QByteArray& request, int timeoutMs = 5000) const;

    QString lockPath() const;
    QString serverName() const;

private:
    void serve(class QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    Handler m_handler;
};
