#pragma once

#include "pendingalerts.h"
#include "shownalert.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The pending alerts on disk, so alerts outlive the process, with the notifications on screen, so
// their answers reach their entries after a restart: a small JSON document, replaced atomically on
// every change.
class PendingAlertsFile
{
public:
    explicit PendingAlertsFile(QString path) : m_path(std::move(path)) {}

    struct Contents
    {
        QList<PendingAlert> alerts;
        QList<ShownAlert> shown;
    };
    struct LoadResult
    {
        QList<PendingAlert> alerts;
        QList<ShownAlert> shown;
        QString problem;  // what went wrong, for the log; "" when the file was fine or absent
        QString setAside; // where an unreadable file was moved, or ""
    };
    // A missing file reads as no alerts. A file that cannot be read or understood is moved aside,
    // never deleted, and reads as no alerts; if it cannot be moved, later saves leave it alone.
    LoadResult load();
    bool save(const QList<PendingAlert>& alerts, const QList<ShownAlert>& shown, QString* error) const;

    QString path() const { return m_path; }
    // True when a file that could not be read nor moved aside is left as it is: saves then fail for good.
    bool leftAlone() const { return m_leaveAlone; }

    static QByteArray encode(const QList<PendingAlert>& alerts, const QList<ShownAlert>& shown = {});
    // Files written before the shown notifications were kept read as none shown.
    static std::optional<Contents> decode(const QByteArray& bytes, QString* error);

private:
    QString m_path;
    bool m_leaveAlone = false;
};
