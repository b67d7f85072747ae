#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Lets a change notice out at most once per interval: the first at once, a later one when the
// interval since the last has passed, several in between as one. Idle, it keeps no timer running.
class ChangeThrottle : public QObject
{
    Q_OBJECT
public:
    explicit ChangeThrottle(int intervalMs, QObject* parent = nullptr);

    void changed();
    bool pending() const { return m_delay.isActive(); }

Q_SIGNALS:
    void fire();

private:
    void emitNow();

    int m_intervalMs;
    QElapsedTimer m_last;
    QTimer m_delay;
};
