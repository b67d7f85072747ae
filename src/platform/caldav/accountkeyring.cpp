#include "accountkeyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// A job lives until the keyring answers, then deletes itself; owned by the AccountKeyring it would
// be deleted under a call still pending in libsecret, which answers into it later. Its completion
// is connected with the AccountKeyring as context, so none runs once that is gone.
template <typename Job> Job* newJob(const QString& account)
{
    auto* job = new Job(AccountKeyring::service);
    job->setAutoDelete(true);
    // Never a plain-text file in place of a missing keyring.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QString failure(const QKeychain::Job* job)
{
    return job->error() == QKeychain::NoError ? QString() : job->errorString();
}

} // namespace

void AccountKeyring::store(const QString& account, const QString& password,
                           std::function<void(const QString&)> done)
{
    auto* job = newJob<QKeychain::WritePasswordJob>(account);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this,
            [done](QKeychain::Job* finished) { done(failure(finished)); });
    job->start();
}

void AccountKeyring::read(const QString& account, std::function<void(const QString&, const QString&)> done)
{
    auto* job = newJob<QKeychain::ReadPasswordJob>(account);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* finished) {
        done(static_cast<QKeychain::ReadPasswordJob*>(finished)->textData(), failure(finished));
    });
    job->start();
}

void AccountKeyring::remove(const QString& account, std::function<void(const QString&)> done)
{
    auto* job = newJob<QKeychain::DeletePasswordJob>(account);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* finished) {
        done(finished->error() == QKeychain::EntryNotFound ? QString() : failure(finished));
    });
    job->start();
}

QString AccountKeyring::storeAndWait(const QString& account, const QString& password)
{
    // Other events are handled while this waits, so the caller may be re-entered.
    QEventLoop loop;
    QString error;
    bool answered = false;
    store(account, password, [&](const QString& e) {
        error = e;
        answered = true;
        loop.quit();
    });
    // Quitting a loop that has not started has no effect; if the callback had already run, exec()
    // would wait for an answer that never comes again.
    if (!answered)
        loop.exec();
    return error;
}

QString AccountKeyring::removeAndWait(const QString& account)
{
    QEventLoop loop;
    QString error;
    bool answered = false;
    remove(account, [&](const QString& e) {
        error = e;
        answered = true;
        loop.quit();
    });
    // The flag guards against an early answer here as in storeAndWait().
    if (!answered)
        loop.exec();
    return error;
}
