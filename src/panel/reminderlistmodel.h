#pragma once

#include "store/entry.h"

#include <QAbstractListModel>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>
#include <optional>

class DurationTexts;
class L10n;
class EntryStore;

// The entries of the store in display order (active ones by due moment, then the expired ones,
// the latest first), with the live countdown line of each card, which card is expanded or being
// renamed, and the summary and section counts.
class ReminderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
    Q_PROPERTY(int activeCount READ activeCount NOTIFY summaryChanged)
    Q_PROPERTY(QString activeCountText READ activeCountText NOTIFY summaryChanged)
    Q_PROPERTY(QString totalCountText READ totalCountText NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY summaryChanged)
    Q_PROPERTY(QString summarySymbol READ summarySymbol NOTIFY summaryChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY summaryChanged)
    Q_PROPERTY(bool advanceHintShown READ advanceHintShown NOTIFY advanceHintShownChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        CountdownRole,
        CompletedRole,
        ExpandedRole,
        EditingRole,
        DueTextRole,
        RepeatTextRole, // the rule in words; "" when the entry does not repeat
    };
    Q_ENUM(Role)

    ReminderListModel(EntryStore& store, const L10n& l10n, const DurationTexts& durations,
                      QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Stable sort: active before completed; active by earlier due, completed by later due.
    static EntryList displayOrder(const EntryList& items);

    int activeCount() const;
    QString activeCountText() const;
    QString totalCountText() const;
    QString summaryText() const;
    QString summarySymbol() const;
    bool empty() const { return m_rows.isEmpty(); }
    bool advanceHintShown() const;
    QString message() const;
    QString name() const { return m_name; }
    void setName(const QString& name);

    std::optional<QUuid> expanded() const { return m_expanded; }
    std::optional<QUuid> editing() const { return m_editing; }

    // A click on a card's header.
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void beginRename(const QString& id);
    // Return or "Save" in the title editor.
    Q_INVOKABLE void commitRename();
    // Escape in the title editor: the action row comes back, the title as it was.
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void repeat(const QString& id);
    // Ends the entry's series: it falls due once more, at its current occurrence.
    Q_INVOKABLE void stopRepeating(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    // The entry's row, or -1; where the keyboard's focus goes after a change.
    Q_INVOKABLE int rowOf(const QString& id) const;
    Q_INVOKABLE void dismissMessage();

    // Once a second: the countdown lines move on.
    void tick();
    // The language changed: every text is made again.
    void retranslate();

Q_SIGNALS:
    void summaryChanged();
    void advanceHintShownChanged();
    void messageChanged();
    void nameChanged();

private:
    void reload();
    void emitRowsChanged(const QList<int>& roles);
    QString localeNumber(qsizetype n) const;
    std::optional<Entry> entryFor(const QString& id) const;

    EntryStore& m_store;
    const L10n& m_l10n;
    const DurationTexts& m_durations;
    EntryList m_rows;
    std::optional<QUuid> m_expanded;
    std::optional<QUuid> m_editing;
    QString m_name;
};
