#pragma once

#include "caldavaccounts.h"
#include "davclient.h"
#include "discovery.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

class AccountKeyring;
class L10n;

// The text for the user about a failure that concerns a whole server.
QString serverFailureText(const L10n& l10n, const QString& server, DavFailure failure, const QString& detail);

struct AccountSetupResult
{
    QString error; // "" when the account was added
    CalDavAccount account;
    QString chosenFolder;   // the list named by the caller, when one was
    QUrl movedFrom;         // the address typed, when a trusted redirect led to the account's
    QUrl untrustedRedirect; // where the server sent the sign-in, not followed without trust
};

// What signing in found, before anything is kept: network only, so it may run on any thread.
struct AccountDiscovery
{
    QString typedServer;
    QUrl server;          // empty: not a server address
    bool refused = false; // plain http to another computer
    DiscoveryResult found;
    QUrl movedFrom; // the address typed, when server is where its redirect led
};
// With trustRedirect, a redirect of /.well-known/caldav to another origin is followed once, and
// that origin becomes the account's server; without, found.elsewhere says where it pointed.
AccountDiscovery discoverAccount(const QString& typedServer, const QString& user, const QString& password,
                                 const QList<QSslCertificate>& extraCa, bool trustRedirect = false);
// Why the discovery failed, for the user; "" when it found the account.
QString discoveryError(const L10n& l10n, const AccountDiscovery& discovery);

// Keeps a signed-in account whose password is already in the keyring: a local folder for each of
// its lists, then the accounts file. chosenUrl names the list the caller asked for, if any.
AccountSetupResult keepAccount(CalDavAccounts& accounts, const L10n& l10n, const QUrl& server,
                               const QString& user, const QList<DiscoveredList>& lists,
                               const QUrl& chosenUrl = QUrl());

QString noListsText(const L10n& l10n, const QUrl& server);
QString keyringRefusedText(const L10n& l10n, const QString& error);

// Signs in, finds the task lists, keeps the password in the keyring and the account in the
// accounts file, and makes a local folder for each list. With a list name, that server list is
// chosen, and made when the server has none by that name. Nothing is kept when a step fails.
// A list made again where one was deleted keeps its local folder, whose sync state (in
// stateDirectory) is dropped: its copies go up to the new list instead of being taken as deleted.
AccountSetupResult addAccount(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
                              const QString& typedServer, const QString& user, const QString& password,
                              const QString& listName = QString(), const QList<QSslCertificate>& extraCa = {},
                              const QString& stateDirectory = QString(), bool trustRedirect = false);

// Forgets the account and its password. Its local folders stay as plain local lists, so no entry
// loses its reminder; the sync state goes. "" or why it failed.
QString removeAccount(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
                      const QString& typedServer, const QString& stateDirectory);
