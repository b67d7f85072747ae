#pragma once

#include "panelservices.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

class L10n;

// The settings page's "Accounts": the CalDAV accounts with a remove button each, and the form
// that adds one (server address, user name, password). The work is done by the services.
class AccountsSection : public QObject
{
    Q_OBJECT
    // AccountsSection.qml is the view of this model, so the model takes another name in QML.
    QML_NAMED_ELEMENT(AccountsSectionModel)
    QML_UNCREATABLE("Part of the settings page's model.")
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QStringList names READ names NOTIFY accountsChanged)
    Q_PROPERTY(QStringList states READ states NOTIFY accountsChanged)
    Q_PROPERTY(bool formOpen READ formOpen NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY formChanged)
    // While an account is being added: what is under way.
    Q_PROPERTY(QString progress READ progress NOTIFY formChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY textsChanged)
    Q_PROPERTY(QString serverLabel READ serverLabel NOTIFY textsChanged)
    Q_PROPERTY(QString userLabel READ userLabel NOTIFY textsChanged)
    Q_PROPERTY(QString passwordLabel READ passwordLabel NOTIFY textsChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QString removeLabel READ removeLabel NOTIFY textsChanged)

public:
    AccountsSection(const L10n& l10n, PanelServices services, QObject* parent = nullptr);

    bool available() const { return bool(m_services.caldavAccounts) && bool(m_services.addCaldavAccount); }
    QStringList names() const;
    // "" or "Sign-in failed", per account.
    QStringList states() const;
    bool formOpen() const { return m_formOpen; }
    bool busy() const { return m_busy; }
    QString problem() const { return m_problem; }
    QString progress() const;

    QString title() const;
    QString addLabel() const;
    QString serverLabel() const;
    QString userLabel() const;
    QString passwordLabel() const;
    QString confirmLabel() const;
    QString cancelLabel() const;
    QString removeLabel() const;

    Q_INVOKABLE void openForm();
    Q_INVOKABLE void closeForm();
    // "Cancel": stops an account being added and keeps the form; otherwise closes the form.
    Q_INVOKABLE void cancel();
    // Adding signs in and finds the lists; the form stays open with the reason when it fails.
    Q_INVOKABLE void add(const QString& server, const QString& user, const QString& password);
    Q_INVOKABLE void remove(int index);
    // Whether the form can be sent: something in each field and no request under way.
    Q_INVOKABLE bool canAdd(const QString& server, const QString& user, const QString& password) const;

    void reload();
    void retranslate() { Q_EMIT textsChanged(); }

Q_SIGNALS:
    void accountsChanged();
    void formChanged();
    void textsChanged();

private:
    const L10n& m_l10n;
    PanelServices m_services;
    QList<CaldavAccountRow> m_accounts;
    bool m_formOpen = false;
    bool m_busy = false;
    QString m_busyServer;
    QString m_problem;
};
