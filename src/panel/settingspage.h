#pragma once

#include "panelservices.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

class AccountsSection;
class L10n;
class ReminderListChoices;
class UpdatesOffer;
class EntryStore;

// The settings page: language, advance alert, countdown, drag sensitivity, sync with its list and
// the to-dos of other apps, open at login and updates. Preferences are written as soon as a control changes.
class SettingsPage : public QObject
{
    Q_OBJECT
    // SettingsPage.qml is the view of this model, so the model takes another name in QML.
    QML_NAMED_ELEMENT(SettingsPageModel)
    QML_UNCREATABLE("Part of the panel's model.")
    Q_MOC_INCLUDE("accountssection.h")
    Q_MOC_INCLUDE("updatesoffer.h")
    Q_PROPERTY(QStringList languageNames READ languageNames NOTIFY textsChanged)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY valuesChanged)
    Q_PROPERTY(bool advanceAlert READ advanceAlert NOTIFY valuesChanged)
    Q_PROPERTY(bool countdown READ countdown NOTIFY valuesChanged)
    Q_PROPERTY(QStringList scaleNames READ scaleNames NOTIFY textsChanged)
    Q_PROPERTY(int scaleIndex READ scaleIndex NOTIFY valuesChanged)
    Q_PROPERTY(bool syncAvailable READ syncAvailable CONSTANT)
    Q_PROPERTY(bool syncing READ syncing NOTIFY valuesChanged)
    Q_PROPERTY(QStringList listNames READ listNames NOTIFY listsChanged)
    Q_PROPERTY(int listIndex READ listIndex NOTIFY listsChanged)
    Q_PROPERTY(bool otherTodos READ otherTodos NOTIFY valuesChanged)
    Q_PROPERTY(bool loginAvailable READ loginAvailable CONSTANT)
    Q_PROPERTY(bool login READ login NOTIFY valuesChanged)
    // Null when the app has no updater to offer.
    Q_PROPERTY(UpdatesOffer* updates READ updates CONSTANT)
    Q_PROPERTY(AccountsSection* accounts READ accounts CONSTANT)

public:
    SettingsPage(EntryStore& store, const L10n& l10n, PanelServices services, QObject* parent = nullptr);

    QStringList languageNames() const;
    int languageIndex() const;
    Q_INVOKABLE void setLanguageIndex(int index);

    bool advanceAlert() const;
    Q_INVOKABLE void setAdvanceAlert(bool on);
    bool countdown() const;
    Q_INVOKABLE void setCountdown(bool on);

    QStringList scaleNames() const;
    int scaleIndex() const;
    Q_INVOKABLE void setScaleIndex(int index);

    bool syncAvailable() const { return bool(m_services.setSyncEnabled); }
    bool syncing() const;
    Q_INVOKABLE void setSyncing(bool on);
    QStringList listNames() const;
    int listIndex() const;
    Q_INVOKABLE void setListIndex(int index);
    bool otherTodos() const;
    Q_INVOKABLE void setOtherTodos(bool on);

    bool loginAvailable() const { return m_services.loginItem != nullptr; }
    bool login() const { return m_login; }
    // Registers or unregisters, then shows what the desktop really has.
    Q_INVOKABLE void setLogin(bool on);

    UpdatesOffer* updates() const { return m_updates; }

    // The CalDAV accounts under the sync switch.
    AccountsSection* accounts() const { return m_accounts; }

    void retranslate();

Q_SIGNALS:
    void textsChanged();
    void valuesChanged();
    void listsChanged();

private:
    EntryStore& m_store;
    const L10n& m_l10n;
    PanelServices m_services;
    bool m_login = false;
    AccountsSection* m_accounts = nullptr;
    // Null without a reminders database.
    ReminderListChoices* m_lists = nullptr;
    UpdatesOffer* m_updates = nullptr;
};
