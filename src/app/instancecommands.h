#pragma once

#include "instancerequestlog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TrayController;
struct InstanceRequest;

// Carries out the requests that reach the running instance (instancerequest.h) and answers each
// with one line of JSON: {"ok":true,...} or {"ok":false,"error":"..."}, with "invalid":true when
// the request itself cannot be carried out as given (a time of day the clocks skip). A repeated
// request id gets the first answer again instead of a second action.
class InstanceCommands
{
public:
    // quit ends the app once the answer is on its way.
    InstanceCommands(TrayController& controller, std::function<void()> quit);

    QByteArray handle(const QByteArray& requestLine);

    // The account commands' requests: a sync round now (the number of the round that carries it
    // out), what went wrong in it once it finished, and a list chosen for new reminders.
    std::function<quint64()> syncNow;
    std::function<std::optional<QStringList>(quint64 round)> syncProblems;
    std::function<bool(quint64 round)> syncRoundKnown;
    std::function<void(const QString& folder)> useList;

private:
    QByteArray carryOut(const InstanceRequest& request);

    TrayController& m_controller;
    std::function<void()> m_quit;
    InstanceRequestLog m_answered;
};
