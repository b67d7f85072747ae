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
    // Lists the server deleted, a text each, and the button that makes one again.
    Q_PROPERTY(QStringList goneLists READ goneLists NOTIFY accountsChanged)
    Q_PROPERTY(QString recreateLabel READ recreateLabel NOTIFY textsChanged)
    Q_PROPERTY(bool recreating READ recreating NOTIFY listsProblemChanged)
    Q_PROPERTY(QString listsProblem READ listsProblem NOTIFY listsProblemChanged)
    // Where the server sent the sign-in, when that is another origin: a button signs in there.
    Q_PROPERTY(QString redirect READ redirect NOTIFY formChanged)
    Q_PROPERTY(QString redirectLabel READ redirectLabel NOTIFY formChanged)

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
    QStringList goneLists() const;
    QString recreateLabel() const;
    bool recreating() const { return m_recreating; }
    QString listsProblem() const { return m_listsProblem; }
    QString redirect() const { return m_redirect; }
    QString redirectLabel() const;

    Q_INVOKABLE void openForm();
    Q_INVOKABLE void closeForm();
    // "Cancel": stops an account being added and keeps the form; otherwise closes the form.
    Q_INVOKABLE void cancel();
    // Adding signs in and finds the lists; the form stays open with the reason when it fails.
    Q_INVOKABLE void add(const QString& server, const QString& user, const QString& password);
    Q_INVOKABLE void remove(int index);
    // The user trusts the address the server sent the sign-in to: signs in there instead.
    Q_INVOKABLE void signInThere(const QString& user, const QString& password);
    // Makes the deleted list numbered index in goneLists again.
    Q_INVOKABLE void recreate(int index);
    // Whether the form can be sent: something in each field and no request under way.
    Q_INVOKABLE bool canAdd(const QString& server, const QString& user, const QString& password) const;

    void reload();
    void retranslate() { Q_EMIT textsChanged(); }

Q_SIGNALS:
    void accountsChanged();
    void formChanged();
    void textsChanged();
    void listsProblemChanged();

private:
    const L10n& m_l10n;
    PanelServices m_services;
    QList<CaldavAccountRow> m_accounts;
    bool m_formOpen = false;
    bool m_busy = false;
    QString m_busyServer;
    QString m_problem;
    QString m_typedServer; // of the latest sign-in
    QString m_redirect;
    bool m_recreating = false;
    QString m_listsProblem;

    void signIn(const QString& server, const QString& user, const QString& password, bool trustRedirect);
};
