#pragma once

#include <QObject>
#include <QString>

class L10n;
class ReminderUpdates;

// The updates section of the settings page as its QML binds to it: whether updates are configured,
// whether a check can start now, the section's texts in the interface language, and the check.
class UpdatesSection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool configured READ configured NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
public:
    UpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent = nullptr);

    bool configured() const;
    bool canCheck() const;
    QString title() const;
    QString buttonText() const;
    QString hint() const;        // the button's accessibility hint
    QString explanation() const; // shown below the button

    Q_INVOKABLE void checkForUpdates();

Q_SIGNALS:
    void changed();

private:
    void followController();

    ReminderUpdates& m_updates;
    L10n& m_l10n;
};
