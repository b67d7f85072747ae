/*
 * Plays the watcher that status items register with on D-Bus, and logs the signals a registered
 * item then emits. start() exports the object and claims the name; a registration subscribes to
 * the item's signals, itemSignal() logs them with a time, and signalsNamed() filters that log.
 * itemProperties() and callItem() go the other way, with blocking calls to the first registered
 * item. stop() drops the subscriptions and the name, and the destructor runs it too.
 */
#include "testwatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
} // namespace

TestWatcher::TestWatcher(QDBusConnection bus) : m_bus(std::move(bus))
{
    m_clock.start();
}

TestWatcher::~TestWatcher()
{
    stop();
}

bool TestWatcher::start()
{
    // The object is exported before the name is claimed, so a client that reacts to the name finds
    // the object there.
    if (!m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                  QDBusConnection::ExportAllProperties))
        return false;
    m_started = m_bus.registerService(watcherName);
    return m_started;
}

void TestWatcher::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (!m_started)
        return;
    m_started = false;
    for (const QString& item : std::as_const(m_items))
        m_bus.disconnect(item, QStringLiteral("/StatusNotifierItem"), itemInterface, QString(), this,
                         SLOT(itemSignal(QDBusMessage)));
    m_items.clear();
    m_bus.unregisterService(watcherName);
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TestWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
{
    // A repeated registration would otherwise list the item twice and announce it again.
    if (m_items.contains(service))
        return;
    m_items.append(service);
    m_itemOwner = message.service();
    // Every signal of the item's interface, whatever its name.
    m_bus.connect(service, QStringLiteral("/StatusNotifierItem"), itemInterface, QString(), this,
                  SLOT(itemSignal(QDBusMessage)));
    Q_EMIT StatusNotifierItemRegistered(service);
}

void TestWatcher::itemSignal(const QDBusMessage& message)
{
    m_signals.append({message.member(), m_clock.elapsed(), message.arguments()});
}

QList<TestWatcher::Signal> TestWatcher::signalsNamed(const QString& name) const
{
    QList<Signal> found;
    for (const Signal& signal : m_signals) {
        if (signal.name == name)
            found.append(signal);
    }
    return found;
}

QVariantMap TestWatcher::itemProperties()
{
    if (m_items.isEmpty())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(m_items.first(), QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << itemInterface;
    // The event loop keeps running during the wait, so an item living in this same thread can
    // still answer.
    const QDBusReply<QVariantMap> reply = m_bus.call(call, QDBus::BlockWithGui);
    return reply.isValid() ? reply.value() : QVariantMap();
}

bool TestWatcher::callItem(const QString& method, const QVariantList& arguments)
{
    if (m_items.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(m_items.first(), QStringLiteral("/StatusNotifierItem"),
                                                       itemInterface, method);
    call.setArguments(arguments);
    // An error reply, which is also what a timeout gives, counts as false.
    return m_bus.call(call, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
}
