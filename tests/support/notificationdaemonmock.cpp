/*
 * Drives a python3-dbusmock process over D-Bus. start() launches it as a peer of the private bus
 * and waits for it to take the notification service name. The other methods then call the mock's
 * control interface on the same object, over one shared connection, to read the recorded calls,
 * change answers or emit signals. PrivateSessionBus owns the process; m_process only points at it,
 * and m_error keeps the text of the last failure recorded.
 */
#include "notificationdaemonmock.h"

#include "privatesessionbus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
// Debian's dbusmock is importable only by the system's interpreter.
const QString python = QStringLiteral("/usr/bin/python3");

// Peels D-Bus wrappers off recursively: a variant holding a variant holding "x" yields "x".
// Containers other than "as" and "a{sv}" come back as an undecoded QDBusArgument.
QVariant unwrap(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return unwrap(qvariant_cast<QDBusVariant>(value).variant());
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const auto argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentSignature() == QLatin1String("as"))
        return qdbus_cast<QStringList>(argument);
    if (argument.currentSignature() == QLatin1String("a{sv}")) {
        // The cast decodes only the outer map; its values can still be D-Bus containers, so each
        // is unwrapped in turn.
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = unwrap(*it);
        return map;
    }
    return value;
}

} // namespace

QDBusConnection NotificationDaemonMock::connection()
{
    return m_bus.connection(QStringLiteral("daemon-mock"));
}

bool NotificationDaemonMock::start(const QString& capabilities)
{
    // Ends an earlier daemon first, so that calling start() again replaces it, for example with
    // other capabilities.
    stop();
    const QString parameters = QStringLiteral(R"({"capabilities": "%1"})").arg(capabilities);
    m_process =
        m_bus.startPeer(python,
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                         QStringLiteral("notification_daemon"), QStringLiteral("-p"), parameters},
                        service);
    if (!m_process)
        m_error = m_bus.errorString();
    return m_process != nullptr;
}

void NotificationDaemonMock::stop()
{
    if (!m_process)
        return;
    m_bus.stopPeer(m_process);
    // stopPeer() destroyed the process object, so the pointer must not be kept.
    m_process = nullptr;
    // Until the old owner is gone from the bus, a following start() could take its name for that
    // of the new daemon.
    m_bus.waitForName(service, false, 5000);
}

QList<QVariantList> NotificationDaemonMock::calls(const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("GetMethodCalls"));
    call << method;
    const QDBusMessage reply = connection().call(call);
    QList<QVariantList> result;
    // A failed query and a method that was never called both give an empty list; only the failure
    // writes m_error.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = reply.errorMessage();
        return result;
    }
    // a(tav): a time stamp and the arguments of each call.
    const auto argument = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    argument.beginArray();
    while (!argument.atEnd()) {
        // The stamp is not returned, but it must be read because QDBusArgument hands out its
        // elements strictly in order.
        quint64 stamp = 0;
        QVariantList arguments;
        argument.beginStructure();
        argument >> stamp;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant item;
            argument >> item;
            arguments.append(unwrap(item.variant()));
        }
        argument.endArray();
        argument.endStructure();
        result.append(arguments);
    }
    argument.endArray();
    return result;
}

bool NotificationDaemonMock::clearCalls()
{
    // A failure shows only in the result here; m_error keeps its earlier text.
    const QDBusMessage reply = connection().call(
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("ClearCalls")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool NotificationDaemonMock::replaceMethod(const QString& method, const QString& inSignature,
                                           const QString& outSignature, const QString& code)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("AddMethod"));
    call << QStringLiteral("org.freedesktop.Notifications") << method << inSignature << outSignature << code;
    const QDBusMessage reply = connection().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool NotificationDaemonMock::emitSignal(const QString& name, const QString& signature,
                                        const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("EmitSignal"));
    call << QString() << name << signature << arguments;
    const QDBusMessage reply = connection().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}
