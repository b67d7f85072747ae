/*
 * Keeps alerts in a list, with a set of their identifiers and a cached earliest moment beside it.
 * New alerts pass through restore, which first drops one with the same identifier, and takeDue
 * later moves out those the clock has reached. Whatever changes the list must also update the set
 * and lower or reset the cache, because contains, hasDue and nextMoment rely on them without
 * checking the list.
 */
#include "pendingalerts.h"

#include "store/clock.h"

#include <algorithm>

namespace {
// The system clock reads in whole milliseconds, so a timer that fires right at a moment can see
// "now" up to a millisecond short of it; without this margin it would re-arm for the same instant.
constexpr double dueMargin = 0.001;
} // namespace

void PendingAlerts::add(const NotificationRequest& request)
{
    restore({request, m_clock.now() + request.triggerSeconds});
}

void PendingAlerts::restore(const PendingAlert& alert)
{
    remove({alert.request.identifier});
    m_alerts.append(alert);
    m_identifiers.insert(alert.request.identifier);
    // An unset m_next means the earliest moment is unknown and must stay so, as another alert may
    // be earlier. A set one holding nullopt means there were no alerts, so this moment is the
    // earliest.
    if (m_next && (!*m_next || alert.moment < **m_next))
        m_next = std::optional<Moment>(alert.moment);
}

bool PendingAlerts::remove(const QStringList& identifiers)
{
    const bool any = std::any_of(identifiers.cbegin(), identifiers.cend(), [this](const QString& identifier) {
        return m_identifiers.contains(identifier);
    });
    if (!any)
        return false;
    const QSet<QString> removed(identifiers.cbegin(), identifiers.cend());
    m_alerts.removeIf(
        [&removed](const PendingAlert& alert) { return removed.contains(alert.request.identifier); });
    for (const QString& identifier : removed)
        m_identifiers.remove(identifier);
    // The earliest alert may be among those removed, so the next nextMoment scans the list again.
    m_next.reset();
    return true;
}

bool PendingAlerts::contains(const QString& identifier) const
{
    return m_identifiers.contains(identifier);
}

bool PendingAlerts::hasDue() const
{
    const std::optional<Moment> next = nextMoment();
    return next && *next <= m_clock.now() + dueMargin;
}

QList<PendingAlert> PendingAlerts::takeDue()
{
    // Read once, so one instant decides for the whole list.
    const Moment limit = m_clock.now() + dueMargin;
    QList<PendingAlert> due;
    m_alerts.removeIf([&](const PendingAlert& alert) {
        if (alert.moment > limit)
            return false;
        due.append(alert);
        m_identifiers.remove(alert.request.identifier);
        return true;
    });
    if (!due.isEmpty())
        m_next.reset();
    // Stable, so alerts with equal moments keep their list order.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingAlert& a, const PendingAlert& b) { return a.moment < b.moment; });
    return due;
}

std::optional<Moment> PendingAlerts::nextMoment() const
{
    if (m_next)
        return *m_next;
    const auto earliest =
        std::min_element(m_alerts.cbegin(), m_alerts.cend(),
                         [](const PendingAlert& a, const PendingAlert& b) { return a.moment < b.moment; });
    m_next = earliest == m_alerts.cend() ? std::nullopt : std::optional<Moment>(earliest->moment);
    return *m_next;
}

QStringList PendingAlerts::identifiers() const
{
    QStringList result;
    for (const PendingAlert& alert : m_alerts)
        result.append(alert.request.identifier);
    return result;
}
