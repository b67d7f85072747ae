/*
 * Carries out one account command given on the command line: adding an account, removing one, or
 * syncing now. Whether this process becomes the primary instance decides where syncing happens:
 * here, in an event loop of its own, or in the instance already running, which is asked through
 * encoded requests and JSON answers. Adding and removing are done in this process either way, and
 * a running instance is told afterwards. Messages go to standard error, the names of an added
 * account's lists to standard output, and the result is an exit status of 0 or 1.
 */
#include "accountcommands.h"

#include "accountkeyring.h"
#include "accountsetup.h"
#include "caldavaccounts.h"
#include "caldavsync.h"
#include "commandline.h"
#include "instancerequest.h"
#include "l10n/l10n.h"
#include "plistdefaults.h"
#include "singleinstance.h"
#include "store/preferences.h"
#include "vdirreminders.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(text));
}

// The password from standard input: one line, not echoed when it is a terminal.
QString readPassword()
{
    // Only a terminal gets a prompt and has its echo changed; a password piped in is read without
    // either.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved = {};
    if (terminal) {
        std::fprintf(stderr, "Password: ");
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        // A copy with only the echo turned off, so the saved settings stay as they were and can be
        // put back after reading.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QFile input;
    QByteArray line;
    if (input.open(stdin, QIODevice::ReadOnly))
        line = input.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter that ended the password was not echoed, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    // Removes the line ending in either form, so "abc\r\n" becomes "abc". Spaces are kept, as they
    // may belong to the password. Input that is empty or can't be opened gives an empty password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// One round over every account, in this process; 0 when every server answered. On a terminal, a
// long first fetch shows how far it is, on one line that is written over.
int syncHere(CalDavAccounts& accounts, AccountKeyring& keyring, const L10n& l10n)
{
    CalDavSync sync(accounts, keyring, l10n, CalDavSync::defaultStateDirectory());
    int status = 0;
    bool progressShown = false;
    const auto endProgressLine = [&progressShown] {
        // exchange clears the flag while reading it, so a progress line is ended once and further
        // calls print nothing until progress is shown again.
        if (std::exchange(progressShown, false))
            std::fprintf(stderr, "\n");
    };
    // Any message during the round turns the result into 1. The progress line is ended first, or
    // the message would be appended to it.
    QObject::connect(&sync, &CalDavSync::message, &sync, [&status, &endProgressLine](const QString& text) {
        endProgressLine();
        say(text);
        status = 1;
    });
    if (::isatty(STDERR_FILENO)) {
        QObject::connect(&sync, &CalDavSync::fetchProgress, &sync,
                         [&l10n, &progressShown](const QString&, int fetched, int total) {
                             const QLocale locale(l10n.localeName());
                             const QString text =
                                 l10n.format(QStringLiteral("Fetched %@ of %@ to-dos…"),
                                             {locale.toString(fetched), locale.toString(total)});
                             // The carriage return without a newline puts the next count over this
                             // one; flushing makes it appear at once.
                             std::fprintf(stderr, "\r%s", qPrintable(text));
                             std::fflush(stderr);
                             progressShown = true;
                         });
    }
    QEventLoop loop;
    QObject::connect(&sync, &CalDavSync::roundFinished, &loop, &QEventLoop::quit);
    sync.syncNow();
    // Blocks until roundFinished, delivering events meanwhile. The handlers above refer to locals
    // of this function, which live until it returns.
    loop.exec();
    endProgressLine();
    return status;
}

// Hands a request to the running instance; true once it answered that it acted on it.
bool tell(const SingleInstance& instance, const InstanceRequest& request)
{
    // An answer that isn't JSON, or has no "ok", reads as an empty object or a missing value and
    // so counts as false, the same as no answer.
    const SingleInstance::Exchange exchange = instance.exchange(request.encode());
    return exchange.outcome == SingleInstance::Exchange::Outcome::Answered &&
           QJsonDocument::fromJson(exchange.answer).object().value(QStringLiteral("ok")).toBool();
}

// Carries no id, which is enough where nobody waits for the round; syncThere adds one because it
// may send the request again.
InstanceRequest syncRequest()
{
    InstanceRequest request;
    request.kind = InstanceRequest::Kind::SyncNow;
    return request;
}

// Asks the running instance for a round and waits for it: 0 when every server answered, 1 with
// what went wrong said otherwise, or when the instance stopped answering meanwhile.
int syncThere(const SingleInstance& instance)
{
    using Outcome = SingleInstance::Exchange::Outcome;
    InstanceRequest start = syncRequest();
    // Sent again with the same id after no answer, it names the round it started the first time.
    start.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance::Exchange exchange;
    // At most three attempts, all with the same id, so a lost answer doesn't lead to a second
    // round.
    for (int attempt = 0; attempt < 3 && exchange.outcome != Outcome::Answered; ++attempt)
        exchange = instance.exchange(start.encode());
    const QJsonObject started = QJsonDocument::fromJson(exchange.answer).object();
    const qint64 round = started.value(QStringLiteral("round")).toInteger();
    // A missing "round" reads as 0, so the check for less than 1 also catches an answer that names
    // no round to ask about.
    if (exchange.outcome != Outcome::Answered || !started.value(QStringLiteral("ok")).toBool() || round < 1) {
        say(QStringLiteral("The running Brisvale Reminder did not start a sync round."));
        return 1;
    }
    InstanceRequest result;
    result.kind = InstanceRequest::Kind::SyncResult;
    result.round = static_cast<quint64>(round);
    // A round ends on its own: every request has an overall deadline.
    int unanswered = 0;
    for (;;) {
        exchange = instance.exchange(result.encode());
        const QJsonObject answer = QJsonDocument::fromJson(exchange.answer).object();
        // The instance answered but refused, for which asking again is no help; its own error text
        // is shown.
        if (exchange.outcome == Outcome::Answered && !answer.value(QStringLiteral("ok")).toBool()) {
            say(answer.value(QStringLiteral("error")).toString());
            return 1;
        }
        if (exchange.outcome != Outcome::Answered) {
            // Only a missing answer is tried again, at once and without the pause below: the first
            // and second in a row continue, the third gives up. Any other failed outcome ends the
            // wait immediately.
            if (exchange.outcome == Outcome::NoAnswer && ++unanswered < 3)
                continue;
            say(QStringLiteral("Brisvale Reminder stopped answering before the sync round finished."));
            return 1;
        }
        // Reset by each answer, so only silences in a row count towards the limit.
        unanswered = 0;
        if (answer.value(QStringLiteral("finished")).toBool()) {
            const QJsonArray problems = answer.value(QStringLiteral("problems")).toArray();
            for (const QJsonValue& problem : problems)
                say(problem.toString());
            return problems.isEmpty() ? 0 : 1;
        }
        // The round is still going; the pause keeps this loop from flooding the instance with
        // requests.
        QThread::msleep(100);
    }
}

} // namespace

int AccountCommands::run(const AccountCommand& command)
{
    SingleInstance instance;
    // Asked once, and every branch below relies on it. The instance object lives until run
    // returns, also through a sync done here.
    const bool alone = instance.becomePrimary();
    PlistDefaults defaults(PlistDefaults::defaultPath());
    Preferences preferences(defaults);
    L10n l10n(preferences);
    CalDavAccounts accounts(CalDavAccounts::defaultPath(), VdirReminders::defaultPath());
    AccountKeyring keyring;

    if (command.action == AccountCommand::Action::SyncNow) {
        if (!alone)
            return syncThere(instance);
        return syncHere(accounts, keyring, l10n);
    }
    if (command.action == AccountCommand::Action::Remove) {
        const QString error =
            removeAccount(accounts, keyring, l10n, command.server, CalDavSync::defaultStateDirectory());
        if (!error.isEmpty()) {
            say(error);
            return 1;
        }
        // The outcome is not looked at: the account is already removed at this point, so the
        // command succeeded even if the running instance did not answer.
        if (!alone)
            tell(instance, syncRequest());
        return 0;
    }

    // Reached only for adding, so the other actions never ask for a password.
    const QString password = readPassword();
    const AccountSetupResult added =
        addAccount(accounts, keyring, l10n, command.server, command.user, password, command.list, {},
                   CalDavSync::defaultStateDirectory(), command.trustRedirect);
    if (!added.error.isEmpty()) {
        say(added.error);
        // Set when the server sent the sign-in to another place that was not accepted; the hint
        // names the option that allows it.
        if (!added.untrustedRedirect.isEmpty())
            say(l10n.string(
                QStringLiteral("To sign in there, add the account again with --trust-redirect.")));
        return 1;
    }
    if (!added.movedFrom.isEmpty())
        say(l10n.format(QStringLiteral("Signed in at %@, where %@ sent the sign-in."),
                        {added.account.server.toDisplayString(), added.movedFrom.toDisplayString()}));
    for (const CalDavList& list : added.account.lists)
        std::fprintf(stdout, "%s\n",
                     qPrintable(l10n.format(QStringLiteral("%@ — %@"), {list.name, added.account.label()})));
    // The running instance is sent the chosen folder rather than having the preference changed
    // here. Without a chosen folder a plain sync request is enough. A result of 1 means it did not
    // confirm, though the account stays added.
    if (!alone) {
        InstanceRequest useList;
        useList.kind = InstanceRequest::Kind::UseList;
        useList.folder = added.chosenFolder;
        const bool told = tell(instance, added.chosenFolder.isEmpty() ? syncRequest() : useList);
        return told ? 0 : 1;
    }
    // With no other instance the choice is stored directly, before the first round runs.
    if (!added.chosenFolder.isEmpty()) {
        preferences.setReminderList(added.chosenFolder);
        preferences.setSync(true);
    }
    // The first round's result is also the command's, so a sync problem gives 1 although the
    // account was added.
    return syncHere(accounts, keyring, l10n);
}
