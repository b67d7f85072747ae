#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

// Follows org.kde.StatusNotifierWatcher on the session bus: whether one runs, and whether a host
// (a tray that shows the items) has registered with it.
class SniWatcher : public QObject
{
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString path = QStringLiteral("/StatusNotifierWatcher");

    explicit SniWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    bool watcherPresent() const { return m_watcherPresent; }
    bool hostPresent() const { return m_watcherPresent && m_hostPresent; }
    // Whether the first answers about the watcher have come.
    bool settled() const { return m_settled; }

Q_SIGNALS:
    // A watcher took the name (also a new one after a restart).
    void watcherStarted();
    void changed();

private Q_SLOTS:
    void askHost();

private:
    void ownerChanged(const QString& owner);
    void setState(bool watcher, bool host);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_serviceWatcher = nullptr;
    bool m_watcherPresent = false;
    bool m_hostPresent = false;
    bool m_settled = false;
};
