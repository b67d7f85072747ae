#include "store/sleeplog.h"

#include <algorithm>

void SleepLog::sleepStarted(Moment moment)
{
    if (isAsleep())
        return;
    m_spans.append({moment, std::nullopt});
    if (m_spans.size() > kept)
        m_spans.removeFirst();
}

void SleepLog::resumed(Moment moment)
{
    // A resume without the sleep heard (the process started in between) still says it slept.
    if (!isAsleep())
        m_spans.append({moment, std::nullopt});
    m_spans.last().end = std::max(moment, m_spans.constLast().start);
}

bool SleepLog::sleptWithin(Moment from, Moment to) const
{
    return std::any_of(m_spans.cbegin(), m_spans.cend(), [&](const Span& span) {
        return span.start <= to && (!span.end || *span.end >= from);
    });
}
