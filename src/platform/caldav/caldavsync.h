#pragma once

#include "accountsetup.h"
#include "caldavaccounts.h"
#include "collectionsync.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>

class AccountKeyring;
class L10n;

// One account's part of a round: what to sync, with the password read from the keyring.
struct AccountRound
{
    QString accountId;
    QUrl server;
    QString user;
    QString password;
    struct List
    {
        QUrl url;
        QString folderPath;
        QString statePath;
        QString name; // as the user knows it
    };
    QList<List> lists;
};

struct AccountRoundResult
{
    QString accountId;
    DavFailure failure = DavFailure::None; // the first that stopped the round
    QString detail;
    QList<SyncOutcome> lists;
    QStringList goneLists;    // by name: deleted on the server, their local copies kept
    QList<QUrl> goneListUrls; // the same lists, by address
    int requests = 0;
    int itemsFetched = 0;
};

// Syncs every list of one account in turn, on the calling thread; stops at the first failure
// that concerns the whole server.
// progress hears, list by list, how many of the items to fetch have come.
using FetchProgress = std::function<void(const QString& list, int fetched, int total)>;
AccountRoundResult runAccountRound(const AccountRound& round, const QList<QSslCertificate>& extraCa = {},
                                   const FetchProgress& progress = {});

// Runs the rounds: at start, shortly after each local change, every five minutes, when the network
// comes back, and on request. Rounds run on a thread of their own; everything else on the main one.
class CalDavSync : public QObject
{
    Q_OBJECT
public:
    static constexpr int periodMs = 5 * 60 * 1000;
    static constexpr int debounceMs = 2000;
    static constexpr int firstRetryMs = 15 * 1000;

    CalDavSync(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
               const QString& stateDirectory, QObject* parent = nullptr);
    ~CalDavSync() override;

    // $XDG_STATE_HOME/brisvale-reminder/caldav
    static QString defaultStateDirectory();
    QString statePath(const CalDavList& list) const;

    // Certificates trusted besides the system's (a private server's own authority).
    void setExtraCaCertificates(const QList<QSslCertificate>& certificates) { m_extraCa = certificates; }
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }

    void start();
    void syncNow() { requestRound(); }
    // A round that starts after this call: the number of the round that will carry it out.
    quint64 requestRound();
    // What went wrong in the latest finished round, once the round numbered round (or a later one)
    // has finished; nothing while it has not. Every failing account is named, also one that is
    // skipped until its sign-in is fixed.
    std::optional<QStringList> problemsOfRound(quint64 round) const;
    // Whether round was started or asked for in this process (not in one that ran before).
    bool knowsRound(quint64 round) const { return round <= m_roundsStarted + (m_again ? 1 : 0); }
    // Adds an account as the panel does, without holding up its thread: signing in runs on the
    // sync thread, the keyring is asked without waiting, and answer hears "" or why not, on this
    // thread, unless the attempt was cancelled first. The caller guards what answer touches. When
    // the server sent the sign-in to another origin, redirect says where; with trustRedirect
    // (the user said so) it is followed.
    using SetUpAnswer = std::function<void(const QString& error, const QUrl& redirect)>;
    void setUpAccount(const QString& server, const QString& user, const QString& password, bool trustRedirect,
                      SetUpAnswer answer);
    // The attempt under way is forgotten: what it finds later is not kept.
    void cancelAccountSetUp() { ++m_setUpAttempt; }
    // Lists of the account the server said were deleted, in the latest round that reached them.
    QList<CalDavList> goneLists(const QString& accountId) const;
    // Makes a deleted list again at its address, with the password from the keyring; its local
    // copies go up to it with the next round, which starts at once. answer hears "" or why not.
    void recreateList(const QString& accountId, const QUrl& list,
                      std::function<void(const QString& error)> answer);
    void localChanged();
    bool running() const { return m_running; }
    int consecutiveFailures() const { return m_failures; }

Q_SIGNALS:
    // A text for the user, as the store's message.
    void message(const QString& text);
    // The last text said is no longer true: a round went through without a problem.
    void messageWithdrawn(const QString& text);
    void roundFinished(const QList<AccountRoundResult>& results);
    // What goneLists answers has changed.
    void goneListsChanged();
    // After each batch of items a list fetched: how many of those it has to fetch have come.
    void fetchProgress(const QString& list, int fetched, int total);

private:
    void beginRound();
    void collectPasswords(QList<CalDavAccount> pending, QList<AccountRound> ready);
    void finishRound(const QList<AccountRoundResult>& results);
    void keepSetUpAccount(quint64 attempt, const AccountDiscovery& discovery, const QString& user,
                          const QString& password, const SetUpAnswer& answer);
    QString failureText(const CalDavAccount& account, DavFailure failure, const QString& detail) const;

    CalDavAccounts& m_accounts;
    AccountKeyring& m_keyring;
    const L10n& m_l10n;
    QString m_stateDirectory;
    QList<QSslCertificate> m_extraCa;
    QTimer m_debounce;
    QTimer m_period;
    QTimer m_retry;
    QThread m_thread;
    QObject* m_worker = nullptr;
    bool m_running = false;
    bool m_again = false;
    quint64 m_roundsStarted = 0;
    quint64 m_roundsFinished = 0;
    QStringList m_roundProblems;    // of the round under way
    QStringList m_finishedProblems; // of the latest finished round
    QString m_said;                 // the latest message, until a round without problems
    int m_failures = 0;
    quint64 m_setUpAttempt = 0;
    QHash<QString, QSet<QUrl>> m_gone; // by account
    QSet<QUrl> m_remadeDuringRound;
};
