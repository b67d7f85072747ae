/*
 * Builds the rows of a picker for the list that takes new reminders, and maps between a row and
 * the identifier kept in the preferences. Changes of the database, the language or the mirroring
 * state lead to refresh(), which resets the model only when the rows differ. The selected row is
 * not stored: currentIndex() looks it up from the preference at each call, so a write through
 * choose() reaches views by way of the defaults' change signal.
 */
#include "reminderlistchoices.h"

#include "l10n/l10n.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "store/remindersdatabase.h"
#include "store/userdefaults.h"

ReminderListChoices::ReminderListChoices(EntryStore& store, RemindersDatabase& database, const L10n& l10n,
                                         QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_database(database), m_l10n(l10n)
{
    connect(&m_database, &RemindersDatabase::changed, this, &ReminderListChoices::refresh);
    connect(&m_l10n, &L10n::languageChanged, this, &ReminderListChoices::refresh);
    // Turning mirroring on can make the first list.
    connect(&m_store, &EntryStore::syncingChanged, this, [this] {
        refresh();
        Q_EMIT shownChanged();
    });
    connect(&m_store.preferences().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::reminderList)
            Q_EMIT currentIndexChanged();
    });
    // No account lookup is set yet, so this first pass treats each writable list as local;
    // setAccountLookup() builds the rows again.
    refresh();
}

void ReminderListChoices::refresh()
{
    // Row 0 is present even without any list, and currentIndex() relies on it as the fallback.
    QList<Choice> choices{{QString(), m_l10n.string(QStringLiteral("Default list"))}};
    QList<Choice> accountLists;
    const QList<ReminderCalendar> lists = m_database.calendarsForReminders();
    for (const ReminderCalendar& list : lists) {
        if (!list.allowsContentModifications)
            continue;
        const std::optional<AccountOfList> account =
            m_accountOf ? m_accountOf(list.identifier) : std::nullopt;
        // Local lists go straight in and account lists wait: a local A, an account's B and a local
        // C end up as default, A, C, B. A read-only account's list is dropped.
        if (!account)
            choices.append({list.identifier, list.title});
        else if (account->writable)
            accountLists.append(
                {list.identifier, m_l10n.format(QStringLiteral("%@ — %@"), {list.title, account->account})});
    }
    choices += accountLists;
    // Compares identifiers and titles in order; without this, each database change would reset the
    // views.
    if (choices == m_choices)
        return;
    beginResetModel();
    m_choices = choices;
    endResetModel();
    // The stored identifier is the same, but its row may have moved.
    Q_EMIT currentIndexChanged();
}

void ReminderListChoices::setAccountLookup(AccountLookup lookup)
{
    m_accountOf = std::move(lookup);
    refresh();
}

int ReminderListChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_choices.size());
}

QVariant ReminderListChoices::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Choice& choice = m_choices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return choice.title;
    case IdentifierRole:
        return choice.identifier;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ReminderListChoices::roleNames() const
{
    return {{IdentifierRole, "identifier"}, {TitleRole, "title"}};
}

bool ReminderListChoices::shown() const
{
    return m_store.syncing();
}

int ReminderListChoices::currentIndex() const
{
    const QString stored = m_store.preferences().reminderList();
    // Starts after the default row, which is the answer when no list matches.
    for (qsizetype i = 1; i < m_choices.size(); ++i) {
        if (m_choices.at(i).identifier == stored)
            return static_cast<int>(i);
    }
    return 0;
}

void ReminderListChoices::choose(int row)
{
    if (row < 0 || row >= m_choices.size())
        return;
    m_store.preferences().setReminderList(m_choices.at(row).identifier);
}
