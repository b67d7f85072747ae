#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

// A StatusNotifierWatcher and host of the test's own: takes registrations as KDE's watcher does,
// and listens to the registered item's change signals, noting when each came.
class TestWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    struct Signal
    {
        QString name;
        qint64 atMs;
        QList<QVariant> arguments;
    };

    explicit TestWatcher(QDBusConnection bus);
    ~TestWatcher() override;

    // Takes the watcher's name; false when it could not.
    bool start();
    void stop();

    bool hostRegistered() const { return true; }
    QStringList items() const { return m_items; }
    int protocolVersion() const { return 0; }

    QList<Signal> signalsNamed(const QString& name) const;
    void clearSignals() { m_signals.clear(); }
    // All properties of the first registered item, read with GetAll.
    QVariantMap itemProperties();
    // Calls a method of the first registered item.
    bool callItem(const QString& method, const QVariantList& arguments);

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private Q_SLOTS:
    void itemSignal(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    QStringList m_items;
    QString m_itemOwner;
    QList<Signal> m_signals;
    QElapsedTimer m_clock;
    bool m_started = false;
};
