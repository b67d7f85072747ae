/*
 * Keeps the alerts in a plain list in order of arrival and works out what is due by scanning it
 * against the clock. New and reloaded alerts both enter through restore(), which keeps identifiers
 * unique. hasDue() and takeDue() use the same limit of now plus the margin, so whatever the first
 * reports, the second takes out.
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
    // The old entry must go before the append, since remove() matches by identifier and would take
    // the new one out too.
    remove({alert.request.identifier});
    m_alerts.append(alert);
}

bool PendingAlerts::remove(const QStringList& identifiers)
{
    return m_alerts.removeIf([&identifiers](const PendingAlert& alert) {
        return identifiers.contains(alert.request.identifier);
    }) > 0;
}

bool PendingAlerts::contains(const QString& identifier) const
{
    return std::any_of(m_alerts.cbegin(), m_alerts.cend(), [&identifier](const PendingAlert& alert) {
        return alert.request.identifier == identifier;
    });
}

bool PendingAlerts::hasDue() const
{
    const std::optional<Moment> next = nextMoment();
    return next && *next <= m_clock.now() + dueMargin;
}

QList<PendingAlert> PendingAlerts::takeDue()
{
    // Read once, so one instant decides for the whole list: at 99.9995 the limit is 100.0005, and
    // an alert for 100 is due.
    const Moment limit = m_clock.now() + dueMargin;
    QList<PendingAlert> due;
    m_alerts.removeIf([&](const PendingAlert& alert) {
        if (alert.moment > limit)
            return false;
        due.append(alert);
        return true;
    });
    // Stable, so alerts for the same moment keep the order in which they were added.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingAlert& a, const PendingAlert& b) { return a.moment < b.moment; });
    return due;
}

std::optional<Moment> PendingAlerts::nextMoment() const
{
    const auto earliest =
        std::min_element(m_alerts.cbegin(), m_alerts.cend(),
                         [](const PendingAlert& a, const PendingAlert& b) { return a.moment < b.moment; });
    if (earliest == m_alerts.cend())
        return std::nullopt;
    return earliest->moment;
}

QStringList PendingAlerts::identifiers() const
{
    QStringList result;
    for (const PendingAlert& alert : m_alerts)
        result.append(alert.request.identifier);
    return result;
}
