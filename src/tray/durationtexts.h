#pragma once

#include <QString>
#include <memory>

class Clock;
class L10n;

// Durations and deadlines as the bell, the rope, the list and the title prompt show them:
// abbreviated units in the interface language, times of day in the system's locale.
class DurationTexts
{
public:
    enum class Units { Seconds, HoursMinutes, MinutesSeconds };

    DurationTexts(const L10n& l10n, const Clock& clock);
    ~DurationTexts();
    DurationTexts(const DurationTexts&) = delete;
    DurationTexts& operator=(const DurationTexts&) = delete;

    QString formatDuration(qint64 seconds, Units units) const;
    // Rounded up: whole seconds below a minute, whole minutes from one minute on.
    QString durationText(double seconds) const;
    // Keeps the seconds of a duration of a minute or more that is not a whole number of minutes.
    QString preciseDurationText(double seconds) const;
    QString pullCaption(double seconds) const;
    QString pullDeadline(double seconds) const;

private:
    struct FormatterCache;
    const L10n& m_l10n;
    const Clock& m_clock;
    std::unique_ptr<FormatterCache> m_cache;
};
