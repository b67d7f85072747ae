#pragma once

#include "instancelistener.h"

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
    using Handler = InstanceListener::Handler;

    explicit SingleInstance(QObject* parent = nullptr);

    // Why the folder of the lock and the socket may not be used, or "" when it may; with make, a
    // missing one is made first. Only a folder in the shared temporary folder can be refused.
    QString folderProblem(bool make) const;

    // True when this process is now the one instance; requests then go to the handler. The
    // folder must have been made (folderProblem(true)).
    bool becomePrimary();
    void setHandler(Handler handler) { m_listener.setHandler(std::move(handler)); }

    // Sends a request to the running instance and reads its answer. Needs no QCoreApplication.
    struct Exchange
    {
        enum class Outcome {
            NotRunning, // no instance of this user listens: the request was not sent
            NoAnswer,   // one listens but gave no answer in time: the request may have been acted on
            Answered,
            Refused, // the folder of the socket is not this user's alone: problem says why
        };
        Outcome outcome = Outcome::NotRunning;
        QByteArray answer;
        QString problem;
    };
    Exchange exchange(const QByteArray& request, int timeoutMs = 5000) const;

    QString lockPath() const;
    QString serverName() const;

private:
    bool m_sharedFolder = false;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    InstanceListener m_listener;
};
