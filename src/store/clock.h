#pragma once

#include "store/moment.h"

// The source of "now" for every rule that depends on time, so tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Moment now() const = 0;
};

class SystemClock final : public Clock
{
public:
    Moment now() const override { return Moment::fromDateTime(QDateTime::currentDateTimeUtc()); }
};
