#pragma once

#include <QByteArray>
#include <functional>

class Delegate;

// Carries out the requests that reach the running instance (instancerequest.h) and answers each
// with one line of JSON: {"ok":true,...} or {"ok":false,"error":"..."}.
class InstanceCommands
{
public:
    // quit ends the app once the answer is on its way.
    InstanceCommands(Delegate& delegate, std::function<void()> quit);

    QByteArray handle(const QByteArray& requestLine);

private:
    Delegate& m_delegate;
    std::function<void()> m_quit;
};
