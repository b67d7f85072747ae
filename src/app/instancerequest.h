#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <optional>

// One request from a later start (or the command line) to the running instance, as one line of
// JSON over the per-user socket. Everything received is checked here before anything acts on it.
struct InstanceRequest
{
    enum class Kind { Activate, Start, At, List, Panel, Quit, SyncNow, UseList };

    Kind kind = Kind::Activate;
    qint64 seconds = 0; // Start
    QTime timeOfDay;    // At, whole minutes
    QString title;      // Start, At
    QString folder;     // UseList: the local folder of an account's list

    QByteArray encode() const;
};

struct InstanceRequestDecode
{
    std::optional<InstanceRequest> request;
    QString error;
};

// The longest request line either side accepts.
inline constexpr qsizetype longestInstanceLine = 64 * 1024;

InstanceRequestDecode decodeInstanceRequest(const QByteArray& line);
