#pragma once

#include "store/moment.h"
#include "store/notificationcenter.h"

#include <QList>
#include <QSet>
#include <optional>

class Clock;

struct PendingAlert
{
    NotificationRequest request;
    Moment moment; // when it is to be shown, on the wall clock
};

// The alerts waiting for their moment, at most one per identifier. Moments are absolute, so an
// alert made for 10:00 is due at 10:00 however long the machine slept or the process was stopped.
class PendingAlerts
{
public:
    explicit PendingAlerts(const Clock& clock) : m_clock(clock) {}

    // Due triggerSeconds from now. An identifier that is waiting is replaced.
    void add(const NotificationRequest& request);
    // Keeps the moment as it is; used for alerts read back from disk.
    void restore(const PendingAlert& alert);
    // True when anything was removed. Identifiers that match nothing are ignored.
    bool remove(const QStringList& identifiers);
    bool contains(const QString& identifier) const;

    bool hasDue() const;
    // Takes out every alert whose moment has come, earliest first.
    QList<PendingAlert> takeDue();
    std::optional<Moment> nextMoment() const;

    const QList<PendingAlert>& alerts() const { return m_alerts; }
    QStringList identifiers() const;

private:
    const Clock& m_clock;
    QList<PendingAlert> m_alerts;
    // The identifiers of m_alerts and, when known, their earliest moment: thousands of alerts
    // added in a row (a list of to-dos read at once) then cost no scan of the others each.
    QSet<QString> m_identifiers;
    mutable std::optional<std::optional<Moment>> m_next;
};
