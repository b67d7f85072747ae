/*
 * Carries a sync round through three steps: this object's thread reads the passwords from the
 * keyring account by account, a worker thread talks to the servers, and the results come back to
 * be turned into messages, retries and the set of deleted lists. Signing in to a new account and
 * making a deleted list again use the same worker, so they wait behind a round that is busy there.
 * Worker tasks get copies of what they need and post their answers back, so members are read and
 * changed on the object's own thread without locks. One round runs at a time; requests made
 * meanwhile merge into one follow-up round.
 */
#include "caldavsync.h"

#include "accountkeyring.h"
#include "accountsetup.h"
#include "l10n/l10n.h"
#include "xdgfolders.h"

#include <QNetworkInformation>
#include <QPointer>
#include <malloc.h>
#include <utility>

// The lists share one client, so the request and item counts read at the end cover the whole
// account. It touches no CalDavSync state, which lets it run on the worker thread.
AccountRoundResult runAccountRound(const AccountRound& round, const QList<QSslCertificate>& extraCa,
                                   const FetchProgress& progress)
{
    AccountRoundResult result;
    result.accountId = round.accountId;
    DavClient client(round.server, round.user, round.password, extraCa);
    QList<QUrl> collections;
    for (const AccountRound::List& list : round.lists)
        collections.append(list.url);
    client.limitTo(collections);
    for (const AccountRound::List& list : round.lists) {
        CollectionSync sync(client, list.url, list.folderPath, list.statePath);
        if (progress) {
            const QString name = list.name.isEmpty() ? list.url.toDisplayString() : list.name;
            sync.setProgress([&progress, name](int fetched, int total) { progress(name, fetched, total); });
        }
        const SyncOutcome outcome = sync.run();
        result.lists.append(outcome);
        // A deleted list is recorded apart and skips the failure check below, so an account whose
        // only trouble is a deleted list still ends with DavFailure::None. finishRound relies on
        // that to replace its set of gone lists.
        if (outcome.listGone) {
            result.goneLists.append(list.name.isEmpty() ? list.url.toDisplayString() : list.name);
            result.goneListUrls.append(list.url);
            continue;
        }
        // Only the first failure is kept for the report. A failure of another kind than the four
        // below does not end the loop: if the first of three lists fails with Protocol, the other
        // two are still synced.
        if (outcome.failure != DavFailure::None && result.failure == DavFailure::None) {
            result.failure = outcome.failure;
            result.detail = outcome.detail;
        }
        // A refused sign-in, certificate or address concerns every list of the server.
        if (outcome.failure == DavFailure::SignIn || outcome.failure == DavFailure::Tls ||
            outcome.failure == DavFailure::Unreachable || outcome.failure == DavFailure::Refused)
            break;
    }
    result.requests = client.requestCount();
    result.itemsFetched = client.itemsFetched();
    return result;
}

CalDavSync::CalDavSync(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n,
                       const QString& stateDirectory, QObject* parent)
    : QObject(parent), m_accounts(accounts), m_keyring(keyring), m_l10n(l10n),
      m_stateDirectory(stateDirectory)
{
    qRegisterMetaType<QList<AccountRoundResult>>();
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &CalDavSync::syncNow);
    m_period.setInterval(periodMs);
    connect(&m_period, &QTimer::timeout, this, &CalDavSync::syncNow);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CalDavSync::syncNow);
    // Each message emitted passes through here, so m_said holds the latest text when finishRound
    // decides whether there is one to withdraw.
    connect(this, &CalDavSync::message, this, [this](const QString& text) { m_said = text; });
    // It has no parent because an object with a parent cannot be moved to another thread; the
    // thread's finished signal deletes it instead.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

CalDavSync::~CalDavSync()
{
    // Tasks on the worker post back through a plain pointer to this object, so the thread must
    // have ended before the members go. quit() takes effect only between tasks: a round already
    // running on the worker is waited for to its end.
    m_thread.quit();
    m_thread.wait();
}

QString CalDavSync::defaultStateDirectory()
{
    return XdgFolders::appStateFolder() + QStringLiteral("/caldav");
}

QString CalDavSync::statePath(const CalDavList& list) const
{
    // The state file is named after the list's local folder, so a folder "work" gives "work.json".
    // Two lists sharing a folder name would overwrite each other's state.
    return m_stateDirectory + u'/' + list.folder + QStringLiteral(".json");
}

void CalDavSync::start()
{
    m_period.start();
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        syncNow();
                });
    }
    syncNow();
}

void CalDavSync::localChanged()
{
    // Starting a running timer begins its wait again, so a burst of edits makes one round: with
    // the default 2000 ms, changes at 0 s and 1 s lead to a round at 3 s.
    m_debounce.start();
}

quint64 CalDavSync::requestRound()
{
    // This round also takes up the local change the timer was waiting for, so letting it fire
    // would only add another round.
    m_debounce.stop();
    if (m_running) {
        // The round under way may already have passed the list the caller cares about, so a later
        // one is promised. With three rounds started and the third running, each caller gets 4,
        // however many ask, and finishRound starts that one round.
        m_again = true;
        return m_roundsStarted + 1;
    }
    beginRound();
    return m_roundsStarted;
}

std::optional<QStringList> CalDavSync::problemsOfRound(quint64 round) const
{
    if (m_roundsFinished < round)
        return std::nullopt;
    return m_finishedProblems;
}

void CalDavSync::setUpAccount(const QString& server, const QString& user, const QString& password,
                              bool trustRedirect, SetUpAnswer answer)
{
    // Each attempt takes a new number, which outdates the one before. If attempt 3 is signing in
    // and cancelAccountSetUp raises the counter to 4, the result of 3 no longer matches and is
    // dropped without calling answer.
    const quint64 attempt = ++m_setUpAttempt;
    const QList<QSslCertificate> extraCa = m_extraCa + m_accounts.extraCaCertificates();
    QMetaObject::invokeMethod(m_worker, [this, attempt, server, user, password, trustRedirect, extraCa,
                                         answer] {
        const AccountDiscovery discovery = discoverAccount(server, user, password, extraCa, trustRedirect);
        QMetaObject::invokeMethod(
            this,
            [this, attempt, discovery, user, password, answer] {
                keepSetUpAccount(attempt, discovery, user, password, answer);
            },
            Qt::QueuedConnection);
    });
}

void CalDavSync::keepSetUpAccount(quint64 attempt, const AccountDiscovery& discovery, const QString& user,
                                  const QString& password, const SetUpAnswer& answer)
{
    if (attempt != m_setUpAttempt)
        return;
    if (const QString error = discoveryError(m_l10n, discovery); !error.isEmpty()) {
        answer(error, discovery.found.elsewhere);
        return;
    }
    if (discovery.found.lists.isEmpty()) {
        answer(noListsText(m_l10n, discovery.server), QUrl());
        return;
    }
    const QString id = CalDavAccounts::accountId(discovery.server, user);
    // The keyring's completion is tied to the keyring object, not to this one, so it can arrive
    // after this object is gone; the guarded pointer tells.
    const QPointer<CalDavSync> self(this);
    m_keyring.store(id, password, [self, attempt, discovery, user, id, answer](const QString& error) {
        CalDavSync* const sync = self.data();
        if (!sync)
            return;
        // The number is compared again because the keyring answers later, and a cancel may have
        // come in between.
        if (attempt != sync->m_setUpAttempt) {
            // Cancelled while the keyring wrote: a password no account uses goes again.
            if (!sync->m_accounts.account(id))
                sync->m_keyring.remove(id, [](const QString&) {});
            return;
        }
        if (!error.isEmpty()) {
            answer(keyringRefusedText(sync->m_l10n, error), QUrl());
            return;
        }
        const AccountSetupResult kept =
            keepAccount(sync->m_accounts, sync->m_l10n, discovery.server, user, discovery.found.lists);
        answer(kept.error, QUrl());
        if (kept.error.isEmpty())
            sync->syncNow();
    });
}

void CalDavSync::beginRound()
{
    // Set before the first keyring read, since those answers come from the event loop and a
    // request arriving meanwhile must not start a second round.
    m_running = true;
    m_again = false;
    ++m_roundsStarted;
    m_roundProblems.clear();
    // Whatever started this round, it stands in for the waiting retry; finishRound sets a new one
    // if a server is still unreachable.
    m_retry.stop();
    m_accounts.reload();
    QList<CalDavAccount> pending;
    for (const CalDavAccount& account : m_accounts.accounts()) {
        if (account.lists.isEmpty())
            continue;
        if (account.signInFailed)
            m_roundProblems.append(failureText(account, DavFailure::SignIn, {}));
        else
            pending.append(account);
    }
    collectPasswords(pending, {});
}

// Takes one account off pending per call and calls itself again from the keyring's answer, so the
// reads follow one another. When pending is empty the round goes to the worker, even with nothing
// in ready: finishRound must still run to clear m_running and publish the problems.
void CalDavSync::collectPasswords(QList<CalDavAccount> pending, QList<AccountRound> ready)
{
    if (pending.isEmpty()) {
        const QList<QSslCertificate> extraCa = m_extraCa + m_accounts.extraCaCertificates();
        QMetaObject::invokeMethod(m_worker, [this, ready, extraCa] {
            // This object outlives the thread, which it stops and waits for when it goes.
            const FetchProgress progress = [this](const QString& list, int fetched, int total) {
                QMetaObject::invokeMethod(
                    this, [this, list, fetched, total] { Q_EMIT fetchProgress(list, fetched, total); },
                    Qt::QueuedConnection);
            };
            QList<AccountRoundResult> results;
            for (const AccountRound& round : ready)
                results.append(runAccountRound(round, extraCa, progress));
            QMetaObject::invokeMethod(
                this, [this, results] { finishRound(results); }, Qt::QueuedConnection);
        });
        return;
    }
    const CalDavAccount account = pending.takeFirst();
    m_keyring.read(account.id, [this, account, pending, ready](const QString& password,
                                                               const QString& error) mutable {
        if (!error.isEmpty()) {
            const QString text = m_l10n.format(
                QStringLiteral("The keyring did not give the password for %@: %@"), {account.label(), error});
            // A keyring failure leaves out this account only; the others still sync.
            m_roundProblems.append(text);
            Q_EMIT message(text);
        } else {
            AccountRound round;
            round.accountId = account.id;
            round.server = account.server;
            round.user = account.user;
            round.password = password;
            for (const CalDavList& list : account.lists)
                round.lists.append(
                    {list.url, m_accounts.remindersRoot() + u'/' + list.folder, statePath(list), list.name});
            ready.append(round);
        }
        collectPasswords(pending, ready);
    });
}

QString CalDavSync::failureText(const CalDavAccount& account, DavFailure failure, const QString& detail) const
{
    return serverFailureText(m_l10n, account.server.host(), failure, detail);
}

void CalDavSync::finishRound(const QList<AccountRoundResult>& results)
{
    bool retry = false;
    bool goneChanged = false;
    for (const AccountRoundResult& result : results) {
        const std::optional<CalDavAccount> account = m_accounts.account(result.accountId);
        // The account may have been removed while the round ran; its result is then dropped.
        if (!account)
            continue;
        // A round stopped early did not reach every list: what it found gone adds to what was.
        QSet<QUrl>& gone = m_gone[result.accountId];
        const QSet<QUrl> wasGone = gone;
        // Only a round without failure has looked at each list, so only then is the old set
        // forgotten. If A was gone and the server is now unreachable, A stays; if a full round
        // reports only B, the set becomes just B.
        if (result.failure == DavFailure::None)
            gone.clear();
        // One made again while this round ran was gone when the round looked, no more.
        for (const QUrl& url : result.goneListUrls)
            if (!m_remadeDuringRound.contains(url))
                gone.insert(url);
        if (gone != wasGone)
            goneChanged = true;
        for (const QString& list : result.goneLists) {
            const QString text = m_l10n.format(
                QStringLiteral("The list %@ was deleted on %@; its to-dos stay on this computer."),
                {list, account->server.host()});
            m_roundProblems.append(text);
            Q_EMIT message(text);
        }
        if (result.failure == DavFailure::None)
            continue;
        // The stored flag makes beginRound pass the account over, so a refused password is not
        // sent again at each round, while its problem is still listed.
        if (result.failure == DavFailure::SignIn)
            m_accounts.setSignInFailed(account->id, true);
        if (result.failure == DavFailure::Unreachable)
            retry = true;
        const QString text = failureText(*account, result.failure, result.detail);
        m_roundProblems.append(text);
        // A server that stays away is said once, not at every retry.
        if (result.failure != DavFailure::Unreachable || m_failures == 0)
            Q_EMIT message(text);
    }
    if (retry) {
        // The wait doubles with each round in a row that found a server unreachable: 15, 30, 60,
        // 120, then 240 seconds. The next step would be 480, which periodMs caps at 300. Limiting
        // the shift to 5 keeps the number from overflowing.
        const int delay = std::min(firstRetryMs << std::min(m_failures, 5), periodMs);
        ++m_failures;
        m_retry.start(delay);
    } else {
        m_failures = 0;
    }
    if (m_roundProblems.isEmpty() && !m_said.isEmpty())
        Q_EMIT messageWithdrawn(std::exchange(m_said, QString()));
    // A round over a long list reads and writes its whole sync state on the sync thread, and the
    // store reads the files it wrote again here: both heaps would keep those megabytes between
    // rounds. This gives every thread's back.
    ::malloc_trim(0);
    // The round is closed before roundFinished is emitted, so a slot that asks problemsOfRound
    // gets this round's answer and one that requests a round can start it.
    m_running = false;
    m_finishedProblems = m_roundProblems;
    m_roundsFinished = m_roundsStarted;
    Q_EMIT roundFinished(results);
    m_remadeDuringRound.clear();
    if (goneChanged)
        Q_EMIT goneListsChanged();
    if (m_again)
        syncNow();
}

QList<CalDavList> CalDavSync::goneLists(const QString& accountId) const
{
    QList<CalDavList> lists;
    const std::optional<CalDavAccount> account = m_accounts.account(accountId);
    if (!account)
        return lists;
    const QSet<QUrl> gone = m_gone.value(accountId);
    for (const CalDavList& list : account->lists)
        if (gone.contains(list.url))
            lists.append(list);
    return lists;
}

void CalDavSync::recreateList(const QString& accountId, const QUrl& url,
                              std::function<void(const QString&)> answer)
{
    const std::optional<CalDavAccount> account = m_accounts.account(accountId);
    const auto list = [&]() -> std::optional<CalDavList> {
        if (account)
            for (const CalDavList& known : account->lists)
                if (known.url.toString() == url.toString())
                    return known;
        return std::nullopt;
    }();
    if (!list) {
        answer(QString());
        return;
    }
    const QList<QSslCertificate> extraCa = m_extraCa + m_accounts.extraCaCertificates();
    const QPointer<CalDavSync> self(this);
    m_keyring.read(accountId, [self, account = *account, list = *list, extraCa,
                               answer](const QString& password, const QString& error) {
        CalDavSync* const sync = self.data();
        if (!sync)
            return;
        if (!error.isEmpty()) {
            answer(sync->m_l10n.format(QStringLiteral("The keyring did not give the password for %@: %@"),
                                       {account.label(), error}));
            return;
        }
        QMetaObject::invokeMethod(sync->m_worker, [sync, account, list, password, extraCa, answer] {
            DavClient client(account.server, account.user, password, extraCa);
            client.limitTo({list.url});
            const DavReply reply = makeTaskListAt(client, list.url, list.name);
            QMetaObject::invokeMethod(
                sync,
                [sync, account, list, reply, answer] {
                    // With None or Protocol the HTTP status is the best explanation, such as "HTTP
                    // 507"; the other failures have a text of their own.
                    if (!reply.ok()) {
                        const QString why =
                            reply.failure == DavFailure::None || reply.failure == DavFailure::Protocol
                                ? QStringLiteral("HTTP %1").arg(reply.status)
                                : sync->failureText(account, reply.failure, reply.detail);
                        answer(sync->m_l10n.format(QStringLiteral("Could not make the list %@ again: %@"),
                                                   {list.name, why}));
                        return;
                    }
                    // A round now running may have found the list missing before it was made
                    // again. Noting the address keeps finishRound from marking it gone once more,
                    // and the syncNow below then asks for a follow-up round, which finds the new
                    // list.
                    sync->m_gone[account.id].remove(list.url);
                    if (sync->m_running)
                        sync->m_remadeDuringRound.insert(list.url);
                    Q_EMIT sync->goneListsChanged();
                    answer(QString());
                    sync->syncNow();
                },
                Qt::QueuedConnection);
        });
    });
}
