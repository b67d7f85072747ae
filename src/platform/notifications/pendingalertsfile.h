#pragma once

#include "pendingalerts.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The pending alerts on disk, so alerts outlive the process: a small JSON document, replaced
// atomically on every change.
class PendingAlertsFile
{
public:
    explicit PendingAlertsFile(QString path) : m_path(std::move(path)) {}

    struct LoadResult
    {
        QList<PendingAlert> alerts;
        QString problem;  // what went wrong, for the log; "" when the file was fine or absent
        QString setAside; // where an unreadable file was moved, or ""
    };
    // A missing file reads as no alerts. A file that cannot be read or understood is moved aside,
    // never deleted, and reads as no alerts; if it cannot be moved, later saves leave it alone.
    LoadResult load();
    bool save(const QList<PendingAlert>& alerts, QString* error) const;

    QString path() const { return m_path; }
    // True when a file that could not be read nor moved aside is left as it is: saves then fail for good.
    bool leftAlone() const { return m_leaveAlone; }

    static QByteArray encode(const QList<PendingAlert>& alerts);
    static std::optional<QList<PendingAlert>> decode(const QByteArray& bytes, QString* error);

private:
    QString m_path;
    bool m_leaveAlone = false;
};
