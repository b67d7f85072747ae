#pragma once

#include "store/entry.h"
#include "store/preferences.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <optional>

class Clock;
class L10n;
class NotificationCenter;
class RemindersDatabase;
class UserDefaults;

// The one store of entries. Saves the whole list after every change, keeps each entry's alerts
// in step with it and reports every failure as a user-visible text in message.
class EntryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)

public:
    EntryStore(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
               QObject* parent = nullptr);

    const EntryList& items() const { return m_items; }
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    bool syncing() const { return m_syncing; }

    // Finds the first entry with this id.
    std::optional<Entry> entry(const QUuid& id) const;

    // With repeat (an RRULE value), due is the series' first occurrence.
    Entry add(const QString& title, double duration, std::optional<Moment> due = std::nullopt,
              std::optional<QString> repeat = std::nullopt);
    void rename(const QUuid& id, const QString& text);
    void remove(const QSet<QUuid>& ids);
    void save();
    void completeExpired();
    // Ends an entry's series (repeating.cpp): it stays, due once at its current occurrence.
    Q_INVOKABLE void stopRepeating(const QUuid& id);
    void schedule(const Entry& entry);
    void resetSchedules();
    void restoreSchedules();

    // Where the stored list was kept at load when all or some of its entries could not be read,
    // or "" when it loaded whole.
    QString unreadableListCopy() const { return m_unreadableListCopy; }

    Preferences& preferences() { return m_preferences; }
    const Clock& clock() const { return m_clock; }
    NotificationCenter& center() { return m_center; }
    const L10n& l10n() const { return m_l10n; }

    // The mirror into the reminders database (remindersync.cpp).
    void setRemindersDatabase(RemindersDatabase* database) { m_database = database; }
    RemindersDatabase* remindersDatabase() const { return m_database; }
    Q_INVOKABLE void setSyncEnabled(bool on);
    void mirror(const QUuid& id);
    void reconcile();
    // How long after a failed mirror write the next try comes; it doubles up to the longest.
    static constexpr int firstMirrorRetryMs = 15 * 1000;
    static constexpr int longestMirrorRetryMs = 5 * 60 * 1000;
    void setFirstMirrorRetryMs(int ms) { m_firstMirrorRetryMs = ms; }

Q_SIGNALS:
    void itemsChanged();
    void messageChanged();
    void syncingChanged();

private:
    void load();
    void setSyncing(bool syncing);
    qsizetype indexOf(const QUuid& id) const;
    // The removal step of remove(): the entries' mirrored reminders, while syncing.
    void removeMirroredReminders(const QSet<QUuid>& ids);
    // The first step of reconcile: new reminders a kill left unconfirmed are linked or removed.
    void settleUnconfirmedReminders();
    // Mirrors what a kill or a failed write left without its reminder: active entries that have
    // none yet and were not tried since the start, and, with again, the entries whose write failed.
    void catchUpMirror(bool again);
    void mirrorFailed(const QUuid& id, const QString& error);
    void mirrorCaughtUp();
    void postRequest(const Entry& entry, const QString& identifier, bool advance, double seconds);
    // Moves a repeating entry that fell due on to its next occurrence later than after, or, at
    // the end of its series, leaves it an ordinary entry that falls due (repeating.cpp). True
    // when it moved on.
    bool advanceRepeating(Entry& entry, Moment after);
    void rescheduleActive(bool removeAdvance);

    UserDefaults& m_defaults;
    Preferences m_preferences;
    NotificationCenter& m_center;
    L10n& m_l10n;
    const Clock& m_clock;

    EntryList m_items;
    QString m_message;
    QString m_saveFailure; // the message of the last failed save, until a save succeeds
    bool m_syncing = false;
    // The values last seen, so that only a real change counts.
    QString m_language;
    bool m_advanceAlert = true;
    QString m_unreadableListCopy;
    RemindersDatabase* m_database = nullptr;
    // Entries whose reminder is behind them: a failed write is tried again later, and until
    // then their reminder is not read back over them.
    QSet<QUuid> m_unmirrored;
    QString m_mirrorFailure; // the message of the last failed mirror write, until all caught up
    QTimer m_mirrorRetry;
    int m_firstMirrorRetryMs = firstMirrorRetryMs;
};
