#pragma once

#include "store/moment.h"

#include <QObject>
#include <optional>

class QSocketNotifier;

// Fires once at a moment of the real-time clock, so a deadline holds across suspend and clock
// changes, where a QTimer (monotonic) would run late by the length of a sleep.
class WallClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit WallClockTimer(QObject* parent = nullptr);
    ~WallClockTimer() override;

    // Replaces any earlier arming. A moment in the past fires at once.
    void arm(Moment moment);
    void disarm();
    std::optional<Moment> armedFor() const { return m_armedFor; }
    // False when the kernel gave no timer; the owner then has nothing that wakes it.
    bool isValid() const { return m_fd >= 0; }

Q_SIGNALS:
    // The moment came, or the clock was set while armed: either way the owner should look again
    // at what is due. The timer is disarmed when this is emitted.
    void fired();

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<Moment> m_armedFor;
};
