/*
 * Signs a user in to a CalDAV server, keeps the account, and takes it away again, with the texts
 * the user sees when a step fails. discoverAccount does the network part and discoveryError words
 * its outcome. keepAccount then makes the local folders and writes the accounts file, and expects
 * the password to be in the keyring already. addAccount runs the whole chain, waiting at each
 * step, while removeAccount undoes the keyring entry, the sync state and the accounts entry.
 * Failures travel as text, and an empty string means success.
 */
#include "accountsetup.h"

#include "accountkeyring.h"
#include "atomicfile.h"
#include "discovery.h"
#include "l10n/l10n.h"

#include <QFile>

// Each failure picks what its sentence needs: SignIn ignores detail, and Refused ignores server
// because detail carries the whole address there. None falls through to the empty string at the
// end, so a caller can take an empty result as nothing to report.
QString serverFailureText(const L10n& l10n, const QString& server, DavFailure failure, const QString& detail)
{
    switch (failure) {
    case DavFailure::SignIn:
        return l10n.format(QStringLiteral("Sign-in to %@ failed"), {server});
    case DavFailure::Tls:
        return l10n.format(QStringLiteral("The secure connection to %@ was refused: %@"), {server, detail});
    case DavFailure::Refused:
        return l10n.format(QStringLiteral("Plain http is only allowed to this computer: %@"), {detail});
    case DavFailure::Unreachable:
        return l10n.format(QStringLiteral("%@ cannot be reached now (%@); trying again later."),
                           {server, detail});
    case DavFailure::Protocol:
        return l10n.format(QStringLiteral("Unexpected answer from %@: %@"), {server, detail});
    case DavFailure::LocalFolder:
        return l10n.format(QStringLiteral("To-dos from %@ could not be saved on this computer: %@"),
                           {server, detail});
    case DavFailure::None:
        break;
    }
    return QString();
}

// Leaves its findings in the returned struct instead of wording them: an empty server, refused, or
// found.failure tell discoveryError what happened. It touches neither the keyring nor the accounts
// file.
AccountDiscovery discoverAccount(const QString& typedServer, const QString& user, const QString& password,
                                 const QList<QSslCertificate>& extraCa, bool trustRedirect)
{
    AccountDiscovery discovery;
    discovery.typedServer = typedServer;
    const QUrl server = serverAddress(typedServer);
    if (server.isEmpty() || user.isEmpty())
        return discovery;
    discovery.server = server;
    // Checked before a DavClient is built, so an address that is not allowed never gets a client
    // holding the password.
    if (!DavClient::allowedAddress(server)) {
        discovery.refused = true;
        return discovery;
    }
    DavClient client(server, user, password, extraCa);
    discovery.found = discoverLists(client, server);
    if (discovery.found.elsewhere.isEmpty() || !trustRedirect)
        return discovery;
    // Trusted: the origin it pointed to is the account's server from now on.
    QUrl moved = discovery.found.elsewhere;
    if (moved.path() == QLatin1String("/.well-known/caldav"))
        moved.setPath(QStringLiteral("/"));
    discovery.movedFrom = server;
    discovery.server = serverAddress(moved.toString());
    // The new address has to pass the same check as the typed one. If serverAddress gave nothing,
    // the raw redirect target is stored instead, because an empty server would make discoveryError
    // blame the address the user typed.
    if (discovery.server.isEmpty() || !DavClient::allowedAddress(discovery.server)) {
        discovery.server = discovery.server.isEmpty() ? moved : discovery.server;
        discovery.refused = true;
        return discovery;
    }
    DavClient there(discovery.server, user, password, extraCa);
    // Replaces the first result completely. If this server points elsewhere too, that stays in
    // found.elsewhere and is not followed, which limits a sign-in to one redirect.
    discovery.found = discoverLists(there, discovery.server);
    return discovery;
}

// The order of the checks matters: without a server, or with a refused one, no final discovery ran
// and found does not describe that address. Only after them does found.failure decide.
QString discoveryError(const L10n& l10n, const AccountDiscovery& discovery)
{
    const QUrl& server = discovery.server;
    if (server.isEmpty())
        return l10n.format(QStringLiteral("Not a server address: %@"), {discovery.typedServer});
    // The Refused text prints only its detail, so the whole address goes in there. toDisplayString
    // leaves out a password typed into the URL.
    if (discovery.refused)
        return serverFailureText(l10n, server.host(), DavFailure::Refused, server.toDisplayString());
    const DiscoveryResult& found = discovery.found;
    if (found.failure == DavFailure::None)
        return QString();
    if (!found.elsewhere.isEmpty())
        return l10n.format(
            QStringLiteral("%@ sends sign-ins to another address, %@; the password was not sent there."),
            {server.toDisplayString(), found.elsewhere.toDisplayString()});
    // An answer during set-up is final: the user is there to try again.
    return found.failure == DavFailure::Unreachable
               ? l10n.format(QStringLiteral("%@ cannot be reached: %@"), {server.host(), found.detail})
               : serverFailureText(l10n, server.host(), found.failure, found.detail);
}

// Builds the account entry afresh and replaces a known one with it. The fresh entry has
// signInFailed false, so signing in again also lets CalDavSync take up an account it had been
// skipping.
AccountSetupResult keepAccount(CalDavAccounts& accounts, const L10n& l10n, const QUrl& server,
                               const QString& user, const QList<DiscoveredList>& lists, const QUrl& chosenUrl)
{
    AccountSetupResult result;
    CalDavAccount account;
    account.server = server;
    account.user = user;
    account.id = CalDavAccounts::accountId(server, user);
    // Taken before put replaces the entry, since the old folder names are needed in the loop.
    // Lists are matched by URL, so one renamed on the server still keeps its folder.
    const std::optional<CalDavAccount> known = accounts.account(account.id);
    for (const DiscoveredList& discovered : lists) {
        CalDavList list;
        list.url = discovered.url;
        list.name = discovered.name;
        list.writable = discovered.writable;
        // Signing in again keeps each list in the folder it had.
        if (known)
            for (const CalDavList& before : known->lists)
                if (before.url == list.url)
                    list.folder = before.folder;
        // newFolderName looks at what exists on disk, and the folder is made right below, within
        // the same pass. Two new lists whose addresses end alike therefore get different names;
        // collecting the names first and making the folders later would give both the same one.
        if (list.folder.isEmpty())
            list.folder = accounts.newFolderName(account, list.url);
        const QString folder = accounts.remindersRoot() + u'/' + list.folder;
        // The folder is the user's alone, as the rest of their reminders.
        QString reason;
        if (!AtomicFile::makePrivateFolder(folder, &reason) ||
            !AtomicFile::write(folder + QStringLiteral("/displayname"), list.name.toUtf8(), &reason,
                               AtomicFile::Options{0600, true, false, true})) {
            result.error = l10n.format(QStringLiteral("Could not write %@: %@"), {folder, reason});
            return result;
        }
        account.lists.append(list);
        if (!chosenUrl.isEmpty() && discovered.url == chosenUrl)
            result.chosenFolder = list.folder;
    }
    // Written last, so the accounts file does not name a folder that has yet to be made.
    if (const QString error = accounts.put(account); !error.isEmpty()) {
        result.error =
            l10n.format(QStringLiteral("Could not write %@: %@"), {CalDavAccounts::defaultPath(), error});
        return result;
    }
    result.account = account;
    return result;
}

QString noListsText(const L10n& l10n, const QUrl& server)
{
    return l10n.format(QStringLiteral("%@ has no task lists."), {server.host()});
}

QString keyringRefusedText(const L10n& l10n, const QString& error)
{
    // clang-format off
    return l10n.format(QStringLiteral("The password cannot be kept safely, so the account was not added: no keyring answers (%@)."), {error});
    // clang-format on
}

// The steps go from harmless to lasting: discovery, the keyring, a new list on the server, then
// local folders and the accounts file. An early failure thus leaves little to take back. The calls
// wait for their answers, so this is for a caller that may block.
AccountSetupResult addAccount(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
                              const QString& typedServer, const QString& user, const QString& password,
                              const QString& listName, const QList<QSslCertificate>& extraCa,
                              const QString& stateDirectory, bool trustRedirect)
{
    AccountSetupResult result;
    const QList<QSslCertificate> trusted = extraCa + accounts.extraCaCertificates();
    const AccountDiscovery discovery = discoverAccount(typedServer, user, password, trusted, trustRedirect);
    result.movedFrom = discovery.movedFrom;
    if (const QString error = discoveryError(l10n, discovery); !error.isEmpty()) {
        result.error = error;
        // Empty unless the server pointed to another origin. It lets a caller show that address
        // and call again with trustRedirect.
        result.untrustedRedirect = discovery.found.elsewhere;
        return result;
    }
    const QUrl& server = discovery.server;
    QList<DiscoveredList> lists = discovery.found.lists;
    // Finds the first list with that name, ignoring case, or gives an empty URL. It captures lists
    // by reference, so the call at the end also finds a list that was made and appended in
    // between.
    const auto named = [&lists, &listName] {
        for (const DiscoveredList& list : std::as_const(lists))
            if (list.name.compare(listName, Qt::CaseInsensitive) == 0)
                return list.url;
        return QUrl();
    };
    const bool makeList = !listName.isEmpty() && named().isEmpty();
    if (lists.isEmpty() && !makeList) {
        result.error = noListsText(l10n, server);
        return result;
    }

    const QString id = CalDavAccounts::accountId(server, user);
    // Without a keyring there is nowhere safe for the password: the account is not added, and
    // nothing is made on the server.
    if (const QString error = keyring.storeAndWait(id, password); !error.isEmpty()) {
        result.error = keyringRefusedText(l10n, error);
        return result;
    }
    if (makeList) {
        DavClient client(server, user, password, trusted);
        DavReply reply;
        const QUrl made = makeTaskList(client, discovery.found.home, listName, reply);
        if (made.isEmpty()) {
            // A known account still needs its keyring entry, so the password is taken back only
            // when no account uses this id.
            if (!accounts.account(id))
                keyring.removeAndWait(id);
            result.error = l10n.format(
                QStringLiteral("Could not make the list %@ on %@: %@"),
                {listName, server.host(),
                 reply.detail.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.detail});
            return result;
        }
        lists.append({made, listName, true});
        // A known list with the same URL is the one made again. keepAccount will match it by that
        // URL and reuse its folder, so the state must be gone before the next sync reads it.
        if (const std::optional<CalDavAccount> known = accounts.account(id);
            known && !stateDirectory.isEmpty())
            for (const CalDavList& before : known->lists)
                if (before.url == made)
                    QFile::remove(stateDirectory + u'/' + before.folder + QStringLiteral(".json"));
    }
    AccountSetupResult kept =
        keepAccount(accounts, l10n, server, user, lists, listName.isEmpty() ? QUrl() : named());
    kept.movedFrom = discovery.movedFrom;
    return kept;
}

// Accepts a server address, which matches each account on that server, or a full account id, which
// matches by that id alone. It stops at the first error, and accounts handled before that stay
// removed.
QString removeAccount(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
                      const QString& typedServer, const QString& stateDirectory)
{
    const QUrl server = serverAddress(typedServer);
    QList<CalDavAccount> matching;
    for (const CalDavAccount& account : accounts.accounts())
        if (account.server == server || account.id == typedServer)
            matching.append(account);
    if (matching.isEmpty())
        return l10n.format(QStringLiteral("No account for %@."), {typedServer});
    for (const CalDavAccount& account : std::as_const(matching)) {
        // The password goes first. While the keyring refuses, the account stays listed and the
        // removal can be tried again; with the entry gone first, nothing here would find that
        // password any more.
        if (const QString error = keyring.removeAndWait(account.id); !error.isEmpty())
            return l10n.format(QStringLiteral("The keyring did not remove the password for %@: %@"),
                               {account.label(), error});
        for (const CalDavList& list : account.lists)
            QFile::remove(stateDirectory + u'/' + list.folder + QStringLiteral(".json"));
        if (const QString error = accounts.remove(account.id); !error.isEmpty())
            return l10n.format(QStringLiteral("Could not write %@: %@"),
                               {CalDavAccounts::defaultPath(), error});
    }
    return QString();
}
