#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

class QDBusServiceWatcher;

// Whether the tray that shows the StatusNotifierItem writes the item's label beside its icon.
// No property says so; the hosts known to do it run the watcher in the same process that owns a
// name of their own: GNOME Shell's AppIndicator extension (org.gnome.Shell) and the Ayatana and
// Unity application indicators (their indicator services). Follows the watcher and those names.
class LabelBesideIcon : public QObject
{
    Q_OBJECT
public:
    static const QStringList& labelHostNames();

    explicit LabelBesideIcon(const QDBusConnection& bus, QObject* parent = nullptr);

    bool shown() const { return m_shown; }

Q_SIGNALS:
    void shownChanged(bool shown);

private:
    void recheck();
    void ownerProcessKnown(int generation, const QString& name, uint pid);
    void setShown(bool shown);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_names = nullptr;
    bool m_shown = false;
    // Answers of an older round are ignored: owners may change while one is asked about.
    int m_generation = 0;
    int m_waiting = 0;
    uint m_watcherProcess = 0;
    QList<uint> m_hostProcesses;
};
