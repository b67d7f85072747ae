/*
 * Runs python3-dbusmock's logind template as a peer process on the private bus and asks it over
 * D-Bus to emit signals. start() has to succeed before prepareForSleep(), because the request is
 * addressed to the login1 name that the process takes. Both return false on failure and leave the
 * reason in m_error.
 */
#include "logindmock.h"

#include "privatesessionbus.h"

#include <QDBusMessage>

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
}

bool LogindMock::start()
{
    // --session: the template's own choice is the system bus, which the private bus stands in for.
    m_process =
        m_bus.startPeer(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                         QStringLiteral("--template"), QStringLiteral("logind")},
                        service);
    if (!m_process)
        m_error = m_bus.errorString();
    return m_process != nullptr;
}

bool LogindMock::prepareForSleep(bool sleeping)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("EmitSignal"));
    // EmitSignal takes interface, signal name, signature and a list of arguments, so the single
    // bool that "b" describes travels inside a QVariantList.
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
         << QStringLiteral("b") << QVariantList{sleeping};
    const QDBusMessage reply = m_bus.connection(QStringLiteral("logind-mock")).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}
