#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <optional>

// One request from a later start (or the command line) to the running instance, as one line of
// JSON over the per-user socket. Everything received is checked here before anything acts on it.
struct InstanceRequest
{
    enum class Kind { Activate, Start, At, List, Panel, Quit, SyncNow, SyncResult, UseList, New };

    Kind kind = Kind::Activate;
    qint64 seconds = 0;            // Start
    QTime timeOfDay;               // At, whole minutes
    QString title;                 // Start, At
    std::optional<QString> repeat; // Start, At: an RRULE value
    QString words;                 // New: a timer or reminder in words, read by the instance
    QString folder;                // UseList: the local folder of an account's list
    quint64 round = 0;             // SyncResult: the number the answer to SyncNow gave
    // Chosen by the client and sent again with a request it repeats, so that the instance acts
    // once; "" for a request that is never repeated.
    QString id;

    QByteArray encode() const;
};

struct InstanceRequestDecode
{
    std::optional<InstanceRequest> request;
    QString error;
};

// The longest request id: a UUID fits with room to spare.
inline constexpr qsizetype longestInstanceRequestId = 64;

// The longest request line either side accepts.
inline constexpr qsizetype longestInstanceLine = 64 * 1024;

InstanceRequestDecode decodeInstanceRequest(const QByteArray& line);
