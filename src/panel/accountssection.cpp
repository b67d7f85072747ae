/*
 * Keeps the state behind the settings page's account list and form and gives QML its texts.
 * reload() takes a snapshot of the accounts from the service functions, and the indexes given to
 * remove() and recreate() count positions in it. A sign-in goes from add() or signInThere()
 * through signIn() to a service that answers by callback, with m_busy set in between so that no
 * second one starts. A failed answer may carry a redirect, which signInThere() then accepts.
 * Making deleted lists again has a busy flag and a problem text of its own.
 */
#include "accountssection.h"

#include "l10n/l10n.h"

#include <QPointer>

AccountsSection::AccountsSection(const L10n& l10n, PanelServices services, QObject* parent)
    : QObject(parent), m_l10n(l10n), m_services(std::move(services))
{
    // Watching starts before the first reload, so a change reported in between is not missed.
    if (m_services.watchCaldavAccounts)
        m_services.watchCaldavAccounts(this, [this] { reload(); });
    reload();
}

void AccountsSection::reload()
{
    // Without the service function the list is empty, and accountsChanged goes out even when
    // nothing differs.
    m_accounts = m_services.caldavAccounts ? m_services.caldavAccounts() : QList<CaldavAccountRow>();
    Q_EMIT accountsChanged();
}

QStringList AccountsSection::names() const
{
    QStringList names;
    for (const CaldavAccountRow& account : m_accounts)
        names.append(account.label);
    return names;
}

QStringList AccountsSection::states() const
{
    QStringList states;
    // An account in order gives an empty string instead of being skipped, so position i here is
    // the account at position i in names().
    for (const CaldavAccountRow& account : m_accounts)
        states.append(account.signInFailed ? m_l10n.string(QStringLiteral("Sign-in failed")) : QString());
    return states;
}

// Looked up at each call and never stored, like the plain labels that follow, so retranslate()
// only has to emit textsChanged.
QString AccountsSection::title() const
{
    return m_l10n.string(QStringLiteral("Accounts"));
}
QString AccountsSection::addLabel() const
{
    return m_l10n.string(QStringLiteral("Add account…"));
}
QString AccountsSection::serverLabel() const
{
    return m_l10n.string(QStringLiteral("Server address"));
}
QString AccountsSection::userLabel() const
{
    return m_l10n.string(QStringLiteral("User name"));
}
QString AccountsSection::passwordLabel() const
{
    return m_l10n.string(QStringLiteral("Password or app password"));
}
QString AccountsSection::confirmLabel() const
{
    return m_l10n.string(QStringLiteral("Add"));
}
QString AccountsSection::cancelLabel() const
{
    return m_l10n.string(QStringLiteral("Cancel"));
}
QString AccountsSection::removeLabel() const
{
    return m_l10n.string(QStringLiteral("Remove"));
}

void AccountsSection::openForm()
{
    m_formOpen = true;
    // The text may also stem from a failed remove(), which shares m_problem with the form.
    m_problem.clear();
    Q_EMIT formChanged();
}

void AccountsSection::closeForm()
{
    // While a sign-in runs the form stays; cancel() is the way out then.
    if (m_busy)
        return;
    m_formOpen = false;
    m_problem.clear();
    Q_EMIT formChanged();
}

bool AccountsSection::canAdd(const QString& server, const QString& user, const QString& password) const
{
    // The password is not trimmed, since spaces may belong to it: a user name of two spaces counts
    // as empty, a password of two spaces does not.
    return !m_busy && !server.trimmed().isEmpty() && !user.trimmed().isEmpty() && !password.isEmpty();
}

void AccountsSection::add(const QString& server, const QString& user, const QString& password)
{
    // signIn() calls addCaldavAccount without testing it, so available() has to be checked here.
    if (!available() || !canAdd(server, user, password))
        return;
    signIn(server.trimmed(), user.trimmed(), password, false);
}

void AccountsSection::signInThere(const QString& user, const QString& password)
{
    if (m_redirect.isEmpty() || !available() || !canAdd(m_typedServer, user, password))
        return;
    // The address typed again, now trusting where it sends the sign-in.
    signIn(QString(m_typedServer), user.trimmed(), password, true);
}

void AccountsSection::signIn(const QString& server, const QString& user, const QString& password,
                             bool trustRedirect)
{
    // All state is set before the service is called, so an answer given during the call finds
    // m_busy set and is not overwritten afterwards.
    m_busy = true;
    m_typedServer = server;
    // For progress(): the redirect's target when it is trusted, otherwise the typed address. This
    // must be read before m_redirect is cleared below.
    m_busyServer = trustRedirect ? m_redirect : server;
    m_problem.clear();
    m_redirect.clear();
    Q_EMIT formChanged();
    // The panel, and this section with it, may close before the server answers.
    const QPointer<AccountsSection> self(this);
    m_services.addCaldavAccount(server, user, password, trustRedirect,
                                [self](const QString& error, const QString& redirect) {
                                    // An answer that finds m_busy already cleared by cancel() is
                                    // dropped, so it neither closes the form nor shows an error.
                                    if (!self || !self->m_busy)
                                        return;
                                    self->m_busy = false;
                                    self->m_problem = error;
                                    // A redirect is kept only beside an error; after a success
                                    // there is nothing left to accept.
                                    self->m_redirect = error.isEmpty() ? QString() : redirect;
                                    if (error.isEmpty())
                                        self->m_formOpen = false;
                                    Q_EMIT self->formChanged();
                                    self->reload();
                                });
}

QStringList AccountsSection::goneLists() const
{
    QStringList texts;
    // Flattens the lists of all accounts into one sequence, in the order recreate() counts them.
    for (const CaldavAccountRow& account : m_accounts)
        for (const QString& list : account.goneLists)
            texts.append(m_l10n.format(
                QStringLiteral("The list %@ was deleted on %@; its to-dos stay on this computer."),
                {list, account.host}));
    return texts;
}

QString AccountsSection::recreateLabel() const
{
    return m_l10n.string(QStringLiteral("Make the list again"));
}

QString AccountsSection::redirectLabel() const
{
    return m_redirect.isEmpty() ? QString() : m_l10n.format(QStringLiteral("Sign in at %@"), {m_redirect});
}

void AccountsSection::recreate(int index)
{
    if (m_recreating || !m_services.recreateCaldavList)
        return;
    // Turns the flat index into an account and a position within it. With 2 gone lists in the
    // first account and 3 in the second, index 3 becomes 1 after the first and picks the second
    // account's URL 1. An index past the end runs out of accounts and does nothing.
    for (const CaldavAccountRow& account : std::as_const(m_accounts)) {
        if (index >= account.goneListUrls.size()) {
            index -= static_cast<int>(account.goneListUrls.size());
            continue;
        }
        // A negative index passes the size test above, so it is stopped here before at() sees it.
        if (index < 0)
            return;
        m_recreating = true;
        m_listsProblem.clear();
        Q_EMIT listsProblemChanged();
        const QPointer<AccountsSection> self(this);
        m_services.recreateCaldavList(account.id, account.goneListUrls.at(index),
                                      [self](const QString& error) {
                                          if (!self)
                                              return;
                                          self->m_recreating = false;
                                          self->m_listsProblem = error;
                                          Q_EMIT self->listsProblemChanged();
                                          self->reload();
                                      });
        // Without this return the same index would be tried on the next account too, and the loop
        // would go on over a list that reload() may have replaced.
        return;
    }
}

void AccountsSection::cancel()
{
    // With no request under way, cancelling means closing; otherwise only the request ends and the
    // form stays open for another try.
    if (!m_busy) {
        closeForm();
        return;
    }
    if (m_services.cancelCaldavAccount)
        m_services.cancelCaldavAccount();
    m_busy = false;
    m_problem.clear();
    Q_EMIT formChanged();
}

QString AccountsSection::progress() const
{
    return m_busy ? m_l10n.format(QStringLiteral("Signing in to %@…"), {m_busyServer}) : QString();
}

void AccountsSection::remove(int index)
{
    if (index < 0 || index >= m_accounts.size() || !m_services.removeCaldavAccount)
        return;
    // The returned text replaces the problem even when it is empty, which clears an older message.
    // QML reads it through formChanged.
    m_problem = m_services.removeCaldavAccount(m_accounts.at(index).id);
    Q_EMIT formChanged();
    reload();
}
