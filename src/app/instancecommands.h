#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class TrayController;

// Carries out the requests that reach the running instance (instancerequest.h) and answers each
// with one line of JSON: {"ok":true,...} or {"ok":false,"error":"..."}.
class InstanceCommands
{
public:
    // quit ends the app once the answer is on its way.
    InstanceCommands(TrayController& controller, std::function<void()> quit);

    QByteArray handle(const QByteArray& requestLine);

    // The account commands' requests: a sync round now, and a list chosen for new reminders.
    std::function<void()> syncNow;
    std::function<void(const QString& folder)> useList;

private:
    TrayController& m_controller;
    std::function<void()> m_quit;
};
