#include "wallclocktimer.h"

#include "logcategories.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

WallClockTimer::WallClockTimer(QObject* parent) : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcNotifications, "no real-time timer (%s); alerts cannot be timed", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WallClockTimer::onReadable);
}

WallClockTimer::~WallClockTimer()
{
    if (m_fd >= 0) {
        // The notifier must let go of the descriptor before it is closed.
        delete m_notifier;
        ::close(m_fd);
    }
}

void WallClockTimer::arm(Moment moment)
{
    if (m_fd < 0)
        return;
    double unixSeconds = moment.unixSeconds();
    // Zero would disarm the timer; anything at or before the epoch is simply overdue.
    if (!std::isfinite(unixSeconds) || unixSeconds < 1.0)
        unixSeconds = 1.0;
    double whole = 0.0;
    const double fraction = std::modf(unixSeconds, &whole);
    itimerspec timerValue = {};
    timerValue.it_value.tv_sec = static_cast<time_t>(whole);
    timerValue.it_value.tv_nsec = std::clamp(static_cast<long>(fraction * 1e9), 0L, 999999999L);
    // Cancel-on-set makes a change of the clock wake us, so the owner can look again. ECANCELED
    // here only reports a change since the last arming; the timer is armed all the same.
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &timerValue, nullptr) != 0 &&
        errno != ECANCELED) {
        qCWarning(lcNotifications, "cannot arm the alert timer: %s", std::strerror(errno));
        return;
    }
    m_armedFor = moment;
}

void WallClockTimer::disarm()
{
    if (m_fd < 0)
        return;
    const itimerspec timerValue = {};
    ::timerfd_settime(m_fd, 0, &timerValue, nullptr);
    m_armedFor.reset();
}

void WallClockTimer::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    // EAGAIN: woken without an expiry (e.g. re-armed meanwhile). ECANCELED: the clock was set.
    if (n < 0 && errno != ECANCELED)
        return;
    m_armedFor.reset();
    Q_EMIT fired();
}
