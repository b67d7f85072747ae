/*
 * Presents the store's reminders to QML as a flat list of cards, with the summary, the message and
 * the title editor's state beside it. The model keeps its own sorted copy of the entries, and
 * data() builds each card's texts from that copy when asked. Actions on a card go to the store,
 * whose itemsChanged signal brings the result back through reload(). The expanded and edited cards
 * are remembered by id rather than by row, so they survive sorting and resets. The countdown moves
 * on only when tick() is called from outside.
 */
#include "reminderlistmodel.h"

#include "datetexts.h"
#include "l10n/l10n.h"
#include "repeattexts.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "store/titletext.h"
#include "store/userdefaults.h"
#include "tray/durationtexts.h"

#include <QLocale>
#include <algorithm>

ReminderListModel::ReminderListModel(EntryStore& store, const L10n& l10n, const DurationTexts& durations,
                                     QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_l10n(l10n), m_durations(durations),
      m_rows(displayOrder(store.items()))
{
    connect(&m_store, &EntryStore::itemsChanged, this, &ReminderListModel::reload);
    connect(&m_store, &EntryStore::messageChanged, this, &ReminderListModel::messageChanged);
    connect(&m_store.preferences().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::advanceAlert)
            Q_EMIT advanceHintShownChanged();
    });
}

// Active entries come first, soonest due at the top, then completed ones, latest due first. Active
// at 10:00 and 9:00 with completed at 7:00 and 8:00 gives 9:00, 10:00, 8:00, 7:00. The stable sort
// keeps the store's order among equal due moments.
EntryList ReminderListModel::displayOrder(const EntryList& items)
{
    EntryList sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        if (a.completed != b.completed)
            return !a.completed;
        return a.completed ? a.due > b.due : a.due < b.due;
    });
    return sorted;
}

// Gives -1 when no row has the id.
int ReminderListModel::rowOf(const QString& id) const
{
    const QUuid uuid(id);
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == uuid)
            return static_cast<int>(row);
    }
    return -1;
}

int ReminderListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent gives zero.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ReminderListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Entry& entry = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return entry.idText();
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title.isEmpty() ? m_l10n.string(QStringLiteral("Timer")) : TitleText::shown(entry.title);
    case CountdownRole:
        if (entry.completed)
            return m_l10n.string(QStringLiteral("Expired"));
        // Past the due moment but not yet marked: "In" zero seconds until the store expires it.
        return m_l10n.format(QStringLiteral("In %@"),
                             m_durations.durationText(std::max(0.0, entry.due - m_store.clock().now())));
    case CompletedRole:
        return entry.completed;
    case ExpandedRole:
        return m_expanded == entry.id;
    case EditingRole:
        // An editor shows only on the expanded card, so an edited entry whose card is collapsed
        // reports false.
        return m_expanded == entry.id && m_editing == entry.id;
    case DueTextRole:
        // Only an expanded card shows it; the others need not pay for date formatting.
        return m_expanded == entry.id ? DateTexts::dueText(entry.due, m_l10n.localeName()) : QString();
    // Left empty for completed entries, even when they still carry a repeat rule.
    case RepeatTextRole:
        return entry.repeat && !entry.completed ? RepeatTexts::describe(*entry.repeat, entry.due, m_l10n)
                                                : QString();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ReminderListModel::roleNames() const
{
    return {{IdRole, "entryId"},          {TitleRole, "title"},          {CountdownRole, "countdown"},
            {CompletedRole, "completed"}, {ExpandedRole, "expanded"},    {EditingRole, "editing"},
            {DueTextRole, "dueText"},     {RepeatTextRole, "repeatText"}};
}

// Takes over the store's entries after a change. Ids are compared in display order: a new title
// keeps the rows and only refreshes them, while an added entry, or a due time that moves A below
// B, resets the model.
void ReminderListModel::reload()
{
    EntryList next = displayOrder(m_store.items());
    const bool sameRows = std::equal(next.cbegin(), next.cend(), m_rows.cbegin(), m_rows.cend(),
                                     [](const Entry& a, const Entry& b) { return a.id == b.id; });
    if (sameRows) {
        // Keep the cards (and an open title editor) in place when only their content changed.
        m_rows = std::move(next);
        // An empty role list tells views that every role may have changed.
        emitRowsChanged({});
    } else {
        // The rows may be swapped only between these two calls, since views drop their old indexes
        // around them.
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
    }
    // Needed in both cases: an entry can become completed without any row moving, and the active
    // count still changes.
    Q_EMIT summaryChanged();
}

void ReminderListModel::emitRowsChanged(const QList<int>& roles)
{
    // With no rows the last index would be -1, which is not a valid range to announce.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), roles);
}

// Counts by the completed mark, not by the clock, so an entry past its due moment stays active
// until it is marked.
int ReminderListModel::activeCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Entry& entry) { return !entry.completed; }));
}

QString ReminderListModel::localeNumber(qsizetype n) const
{
    // Follows the interface language, so digits and grouping match the texts around them.
    return QLocale(m_l10n.localeName()).toString(static_cast<qlonglong>(n));
}

QString ReminderListModel::activeCountText() const
{
    return localeNumber(activeCount());
}

QString ReminderListModel::totalCountText() const
{
    return localeNumber(m_rows.size());
}

QString ReminderListModel::summaryText() const
{
    return m_l10n.string(activeCount() > 0 ? QStringLiteral("On track") : QStringLiteral("All clear"));
}

QString ReminderListModel::summarySymbol() const
{
    return activeCount() > 0 ? QStringLiteral("clock.badge.checkmark") : QStringLiteral("checkmark.circle");
}

bool ReminderListModel::advanceHintShown() const
{
    return m_store.preferences().advanceAlert();
}

QString ReminderListModel::message() const
{
    return m_store.message();
}

void ReminderListModel::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

// Text that does not parse as an id gives a null QUuid, which is answered here without asking the
// store.
std::optional<Entry> ReminderListModel::entryFor(const QString& id) const
{
    const QUuid uuid(id);
    return uuid.isNull() ? std::nullopt : m_store.entry(uuid);
}

// At most one card is expanded: opening B replaces A, and toggling A again closes it.
void ReminderListModel::toggle(const QString& id)
{
    const QUuid uuid(id);
    m_expanded = m_expanded == uuid ? std::nullopt : std::optional<QUuid>(uuid);
    // Leaving an open title editor drops what was typed.
    m_editing.reset();
    // Sent for all rows, because the card that was expanded before changes along with the one
    // pressed.
    emitRowsChanged({ExpandedRole, EditingRole, DueTextRole});
}

void ReminderListModel::beginRename(const QString& id)
{
    const std::optional<Entry> entry = entryFor(id);
    if (!entry)
        return;
    // The name is set before the editing role is announced, so the editor opens with this entry's
    // title and not the text of an earlier rename.
    setName(TitleText::editable(entry->title));
    m_editing = entry->id;
    emitRowsChanged({EditingRole});
}

void ReminderListModel::commitRename()
{
    // Makes a second commit, or one after a cancel, do nothing.
    if (!m_editing)
        return;
    const QUuid id = *m_editing;
    // A title longer than the editor holds stays whole unless its first part was edited.
    const std::optional<Entry> entry = m_store.entry(id);
    // An unchanged long title is skipped because m_name holds only its editable part, and storing
    // that would cut off the rest.
    if (!entry || entry->title.size() <= TitleText::maximumTyped ||
        m_name != TitleText::editable(entry->title))
        m_store.rename(id, m_name);
    m_editing.reset();
    emitRowsChanged({EditingRole});
}

// What was typed stays in m_name, but the next beginRename() overwrites it.
void ReminderListModel::cancelRename()
{
    if (!m_editing)
        return;
    m_editing.reset();
    emitRowsChanged({EditingRole});
}

// Adds another entry with the same title and the original length, not the time remaining. The old
// entry stays, and its repeat rule is not passed on; that rule is what stopRepeating() deals with.
void ReminderListModel::repeat(const QString& id)
{
    if (const std::optional<Entry> entry = entryFor(id))
        m_store.add(entry->title, entry->duration);
}

void ReminderListModel::stopRepeating(const QString& id)
{
    if (const std::optional<Entry> entry = entryFor(id))
        m_store.stopRepeating(entry->id);
}

void ReminderListModel::remove(const QString& id)
{
    const QUuid uuid(id);
    if (!uuid.isNull())
        m_store.remove({uuid});
}

void ReminderListModel::dismissMessage()
{
    m_store.setMessage(QString());
}

// Refreshes just the countdowns. No sorting is needed, since the order depends on due moments and
// completed marks and not on the current time.
void ReminderListModel::tick()
{
    emitRowsChanged({CountdownRole});
}

// The rows hold no translated text, so announcing them is enough for views to fetch the new
// wording through data().
void ReminderListModel::retranslate()
{
    emitRowsChanged({});
    Q_EMIT summaryChanged();
}
