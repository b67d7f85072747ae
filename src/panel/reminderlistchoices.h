#pragma once

#include <QAbstractListModel>
#include <functional>
#include <optional>

class L10n;
class RemindersDatabase;
class EntryStore;

// The choices of "List for new reminders": "Default list" (stored as "") and then every list that
// can take new reminders, by its identifier and shown by its title; server accounts' lists come
// after the local ones, as "List — account".
class ReminderListChoices : public QAbstractListModel
{
    Q_OBJECT
    // The picker is only offered while mirroring is on.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The row of the stored choice; a list that is gone or read-only shows as "Default list",
    // where new reminders then go.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)

public:
    enum Role { IdentifierRole = Qt::UserRole + 1, TitleRole };

    // The server account that holds a list, by the list's identifier; nothing for a local list.
    struct AccountOfList
    {
        QString account;
        bool writable = true;
    };
    using AccountLookup = std::function<std::optional<AccountOfList>(const QString& identifier)>;

    ReminderListChoices(EntryStore& store, RemindersDatabase& database, const L10n& l10n,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool shown() const;
    int currentIndex() const;
    // Stores the row's list under "reminderList".
    Q_INVOKABLE void choose(int row);

    // Reads the lists again; done on every change of the database and of the language.
    void refresh();
    void setAccountLookup(AccountLookup lookup);

Q_SIGNALS:
    void shownChanged();
    void currentIndexChanged();

private:
    struct Choice
    {
        QString identifier;
        QString title;
        bool operator==(const Choice&) const = default;
    };

    EntryStore& m_store;
    RemindersDatabase& m_database;
    const L10n& m_l10n;
    QList<Choice> m_choices;
    AccountLookup m_accountOf;
};
