#include "store/entrystore.h"

#include "l10n/l10n.h"
#include "store/clock.h"
#include "store/entrylistcodec.h"
#include "store/notificationcenter.h"
#include "store/notificationids.h"
#include "store/remindersdatabase.h"
#include "store/titletext.h"
#include "store/userdefaults.h"

#include <cmath>

EntryStore::EntryStore(UserDefaults& defaults, NotificationCenter& center, L10n& l10n, const Clock& clock,
                       QObject* parent)
    : QObject(parent), m_defaults(defaults), m_preferences(defaults), m_center(center), m_l10n(l10n),
      m_clock(clock), m_syncing(m_preferences.sync()), m_language(m_preferences.uiLanguage()),
      m_advanceAlert(m_preferences.advanceAlert())
{
    // Wherever the choice is made, and whether or not a panel is open: the alerts follow the
    // advance alert setting, and the app hears of a new interface language once.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::uiLanguage) {
            const QString language = m_preferences.uiLanguage();
            if (language == m_language)
                return;
            m_language = language;
            m_l10n.postLanguageChanged();
        } else if (key == PreferenceKeys::advanceAlert) {
            const bool advanceAlert = m_preferences.advanceAlert();
            if (advanceAlert == m_advanceAlert)
                return;
            m_advanceAlert = advanceAlert;
            // An empty list has nothing to take back or post.
            if (!m_items.isEmpty())
                resetSchedules();
        }
    });
    connect(&m_defaults, &UserDefaults::writeFailed, this, [this](const QString& error) {
        m_saveFailure = m_l10n.format(QStringLiteral("Could not save your reminders: %@"), error);
        setMessage(m_saveFailure);
    });
    // The failure text goes once the list is stored again, unless a newer message replaced it.
    connect(&m_defaults, &UserDefaults::writeRecovered, this, [this] {
        if (!m_saveFailure.isEmpty() && m_message == m_saveFailure)
            setMessage(QString());
        m_saveFailure.clear();
    });
    m_mirrorRetry.setSingleShot(true);
    connect(&m_mirrorRetry, &QTimer::timeout, this, [this] { catchUpMirror(true); });
    load();
}

void EntryStore::load()
{
    const QVariant stored = m_defaults.object(PreferenceKeys::entries);
    if (!stored.isValid())
        return;
    std::optional<EntryListCodec::ReadableList> readable;
    if (stored.typeId() == QMetaType::QByteArray)
        readable = EntryListCodec::decodeReadable(stored.toByteArray());
    if (readable && readable->unreadable == 0) {
        m_items = std::move(readable->entries);
        return;
    }
    // The entries that could not be read are left out, but the stored value is kept aside first,
    // since the next save replaces it.
    if (readable)
        m_items = std::move(readable->entries);
    m_unreadableListCopy = m_defaults.keepUnreadable(PreferenceKeys::entries);
    // Without a copy, the failure to write it is the message already shown.
    if (m_unreadableListCopy.isEmpty())
        return;
    m_message = m_l10n.format(
        m_items.isEmpty()
            ? QStringLiteral("Your reminders could not be read. The stored list was kept in %@.")
            : QStringLiteral("Some reminders could not be read and were left out. The stored "
                             "list was kept in %@."),
        m_unreadableListCopy);
}

void EntryStore::setMessage(const QString& message)
{
    m_message = message;
    Q_EMIT messageChanged();
}

void EntryStore::setSyncing(bool syncing)
{
    m_syncing = syncing;
    Q_EMIT syncingChanged();
}

qsizetype EntryStore::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}

std::optional<Entry> EntryStore::entry(const QUuid& id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<Entry>(m_items.at(i));
}

Entry EntryStore::add(const QString& title, double duration, std::optional<Moment> due,
                      std::optional<QString> repeat)
{
    Entry entry;
    entry.id = QUuid::createUuid();
    entry.title = TitleText::stored(title);
    entry.duration = duration;
    entry.due = due ? *due : m_clock.now() + duration;
    entry.repeat = std::move(repeat);
    m_items.append(entry);
    Q_EMIT itemsChanged();
    save();
    schedule(entry);
    mirror(entry.id);
    return entry;
}

void EntryStore::rename(const QUuid& id, const QString& text)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    // A kill between this save and the reminder's would leave the old title in the reminder, and
    // the next start would read it back over the new one: noted first, the start writes it instead.
    if (m_syncing && m_database && m_items.at(i).reminderId) {
        if (const QString error = m_database->noteUnconfirmed(*m_items.at(i).reminderId); !error.isEmpty())
            setMessage(error);
    }
    m_items[i].title = text.trimmed();
    Q_EMIT itemsChanged();
    save();
    if (!m_items.at(i).completed)
        schedule(m_items.at(i));
    mirror(id);
}

void EntryStore::remove(const QSet<QUuid>& ids)
{
    QStringList identifiers;
    for (const Entry& entry : std::as_const(m_items)) {
        if (ids.contains(entry.id))
            identifiers += NotificationIds::allRequests(entry.id);
    }
    m_center.removePendingRequests(identifiers);
    m_center.removeDeliveredNotifications(identifiers);
    removeMirroredReminders(ids);
    const qsizetype removed = m_items.removeIf([&ids](const Entry& entry) { return ids.contains(entry.id); });
    for (const QUuid& id : ids)
        m_unmirrored.remove(id);
    if (removed > 0)
        Q_EMIT itemsChanged();
    save();
}

void EntryStore::save()
{
    // A moment that is not a number cannot be written as JSON: keep the previous stored list.
    for (const Entry& entry : std::as_const(m_items)) {
        if (!std::isfinite(entry.duration) || !std::isfinite(entry.due.referenceSeconds()))
            return;
    }
    m_defaults.setObject(PreferenceKeys::entries, EntryListCodec::encode(m_items));
}

void EntryStore::completeExpired()
{
    const Moment now = m_clock.now();
    bool changed = false;
    QList<QUuid> moved;
    for (Entry& entry : m_items) {
        if (!entry.completed && entry.due <= now) {
            if (entry.repeat && advanceRepeating(entry, now))
                moved.append(entry.id);
            else
                entry.completed = true;
            changed = true;
        }
    }
    if (!changed)
        return;
    Q_EMIT itemsChanged();
    save();
    for (const QUuid& id : std::as_const(moved)) {
        if (const std::optional<Entry> found = entry(id))
            schedule(*found);
        mirror(id);
    }
}
