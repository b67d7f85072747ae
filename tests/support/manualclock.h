#pragma once

#include "store/clock.h"

// A clock that only moves when the test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(Moment start = Moment::fromReferenceSeconds(800000000.0)) : m_now(start) {}
    Moment now() const override { return m_now; }
    void set(Moment moment) { m_now = moment; }
    void advance(double seconds) { m_now = m_now + seconds; }

private:
    Moment m_now;
};
