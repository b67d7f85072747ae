/*
 * Weighs each change against the time since the last notice, and either fires now or leaves it to
 * a single-shot timer.
 */
#include "changethrottle.h"

ChangeThrottle::ChangeThrottle(int intervalMs, QObject* parent) : QObject(parent), m_intervalMs(intervalMs)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &ChangeThrottle::emitNow);
}

void ChangeThrottle::changed()
{
    if (m_delay.isActive())
        return;
    // Before the first notice a full interval counts as passed; with 500 set and 200 elapsed, the
    // timer waits 300.
    const qint64 since = m_last.isValid() ? m_last.elapsed() : m_intervalMs;
    if (since >= m_intervalMs)
        emitNow();
    else
        m_delay.start(static_cast<int>(m_intervalMs - since));
}

void ChangeThrottle::emitNow()
{
    m_last.start();
    Q_EMIT fire();
}
