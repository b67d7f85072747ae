#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class EntryStore;

// "Delete expired reminders" and "Delete all…" with its confirmation.
class Maintenance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
    Q_PROPERTY(bool canDeleteExpired READ canDeleteExpired NOTIFY itemsChanged)
    Q_PROPERTY(bool canDeleteAll READ canDeleteAll NOTIFY itemsChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)

public:
    explicit Maintenance(EntryStore& store, QObject* parent = nullptr);

    bool canDeleteExpired() const;
    bool canDeleteAll() const;
    bool confirming() const { return m_confirming; }

    Q_INVOKABLE void deleteExpired();
    // Only asks; the answer comes through answerDeleteAll.
    Q_INVOKABLE void requestDeleteAll();
    // "Delete" removes every entry there is at that moment; "Cancel" nothing.
    Q_INVOKABLE void answerDeleteAll(bool remove);

Q_SIGNALS:
    void itemsChanged();
    void confirmingChanged();

private:
    EntryStore& m_store;
    bool m_confirming = false;
};
