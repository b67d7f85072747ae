#pragma once

#include <QDateTime>
#include <cmath>

// A point in time with sub-second precision, kept as seconds since 2001-01-01 00:00:00 UTC,
// the reference date of the stored entry list. A double keeps stored values exact on a round trip.
class Moment
{
public:
    // Seconds between the Unix epoch and the reference date.
    static constexpr double referenceDateUnixSeconds = 978307200.0;

    constexpr Moment() = default;
    static constexpr Moment fromReferenceSeconds(double seconds) { return Moment(seconds); }
    static constexpr Moment fromUnixSeconds(double seconds)
    {
        return Moment(seconds - referenceDateUnixSeconds);
    }
    static Moment fromDateTime(const QDateTime& dateTime)
    {
        return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
    }

    constexpr double referenceSeconds() const { return m_seconds; }
    constexpr double unixSeconds() const { return m_seconds + referenceDateUnixSeconds; }
    QDateTime toDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds() * 1000.0)),
                                              Qt::UTC);
    }

    constexpr Moment operator+(double seconds) const { return Moment(m_seconds + seconds); }
    constexpr double operator-(Moment other) const { return m_seconds - other.m_seconds; }
    constexpr auto operator<=>(const Moment&) const = default;

private:
    constexpr explicit Moment(double seconds) : m_seconds(seconds) {}
    double m_seconds = 0.0;
};
