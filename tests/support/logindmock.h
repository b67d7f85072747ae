#pragma once

#include <QString>

class PrivateSessionBus;
class QProcess;

// python3-dbusmock's logind on a private bus that stands in for the system bus: it owns
// org.freedesktop.login1 and announces sleep and wake on request.
class LogindMock
{
public:
    explicit LogindMock(PrivateSessionBus& bus) : m_bus(bus) {}
    LogindMock(const LogindMock&) = delete;
    LogindMock& operator=(const LogindMock&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    // PrepareForSleep(true) before a sleep, (false) after the wake, from logind's own name.
    bool prepareForSleep(bool sleeping);

private:
    PrivateSessionBus& m_bus;
    QProcess* m_process = nullptr;
    QString m_error;
};
