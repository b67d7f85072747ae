#include "logindsleepwatch.h"

#include "store/clock.h"
#include "store/sleeplog.h"

#include <QDBusMessage>

LogindSleepWatch::LogindSleepWatch(const Clock& clock, SleepLog& log, QDBusConnection systemBus,
                                   QObject* parent)
    : QObject(parent), m_clock(clock), m_log(log), m_bus(std::move(systemBus))
{
    // Naming the service makes Qt take the signal only from the name's current owner: any client
    // on the bus may send one with logind's path and interface.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("PrepareForSleep"), this,
                  SLOT(onPrepareForSleep(QDBusMessage)));
}

void LogindSleepWatch::onPrepareForSleep(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 1 || arguments.at(0).typeId() != QMetaType::Bool)
        return;
    if (arguments.at(0).toBool()) {
        m_log.sleepStarted(m_clock.now());
    } else {
        m_log.resumed(m_clock.now());
        Q_EMIT resumed();
    }
}
