#pragma once

#include "store/moment.h"

#include <QList>
#include <optional>

// When the computer slept, as far as this process heard of it: the few latest spans, on the wall
// clock. A span whose end was not heard (the resume signal is still on its way) lasts until now.
class SleepLog
{
public:
    void sleepStarted(Moment moment);
    void resumed(Moment moment);

    bool isAsleep() const { return !m_spans.isEmpty() && !m_spans.constLast().end; }
    // Whether any sleep overlaps [from, to].
    bool sleptWithin(Moment from, Moment to) const;

private:
    struct Span
    {
        Moment start;
        std::optional<Moment> end;
    };
    static constexpr qsizetype kept = 32;
    QList<Span> m_spans;
};
