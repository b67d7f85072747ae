#include "commandclient.h"

#include "commandline.h"
#include "displaycheck.h"
#include "instancerequest.h"
#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char program[] = "brisvale-reminder";
// A cold start with the panel's engine takes well under this, also on a slow machine.
constexpr int startDeadlineMs = 20000;
// How often a request is sent before an instance that does not answer is reported.
constexpr int answerAttempts = 3;

void printError(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", program, text.toLocal8Bit().constData());
}

void printOut(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

InstanceRequest requestFor(const CommandLine& commandLine)
{
    InstanceRequest request;
    using Command = CommandLine::Command;
    switch (commandLine.command) {
    case Command::Start:
        request.kind = InstanceRequest::Kind::Start;
        break;
    case Command::At:
        request.kind = InstanceRequest::Kind::At;
        break;
    case Command::List:
        request.kind = InstanceRequest::Kind::List;
        break;
    case Command::Panel:
        request.kind = InstanceRequest::Kind::Panel;
        break;
    case Command::Quit:
        request.kind = InstanceRequest::Kind::Quit;
        break;
    case Command::New:
        request.kind = InstanceRequest::Kind::New;
        break;
    case Command::Run:
    case Command::Help:
    case Command::Version:
        request.kind = InstanceRequest::Kind::Activate;
        break;
    }
    request.seconds = commandLine.seconds;
    request.timeOfDay = commandLine.timeOfDay;
    request.title = commandLine.title;
    request.repeat = commandLine.repeat;
    request.words = commandLine.words;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return request;
}

QString remainingText(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (days > 0)
        return QStringLiteral("%1d %2h %3m %4s").arg(days).arg(two(hours), two(minutes), two(rest));
    if (hours > 0)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(two(minutes), two(rest));
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(two(rest));
    return QStringLiteral("%1s").arg(rest);
}

// One entry a line: due moment, time left, title, separated by tabs; a title cannot break the line.
QString entryLine(const QJsonObject& entry)
{
    QString title = entry.value(QStringLiteral("title")).toString();
    for (QChar& c : title) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return entry.value(QStringLiteral("due")).toString() + QLatin1Char('\t') +
           remainingText(entry.value(QStringLiteral("remaining_seconds")).toInteger()) + QLatin1Char('\t') +
           title + QLatin1Char('\n');
}

int report(const CommandLine& commandLine, const QByteArray& answerLine)
{
    const QJsonDocument document = QJsonDocument::fromJson(answerLine);
    const QJsonObject answer = document.object();
    if (!document.isObject() || !answer.value(QStringLiteral("ok")).isBool()) {
        printError(QStringLiteral("The running Brisvale Reminder gave an answer that could not be read."));
        return 1;
    }
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        printError(answer.value(QStringLiteral("error")).toString());
        // Input the instance cannot carry out as given is bad input, as if refused here.
        return answer.value(QStringLiteral("invalid")).toBool() ? 2 : 1;
    }
    if (commandLine.command == CommandLine::Command::List) {
        const QJsonArray entries = answer.value(QStringLiteral("entries")).toArray();
        if (commandLine.json) {
            printOut(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented)));
        } else {
            QString lines;
            for (const QJsonValue& entry : entries)
                lines += entryLine(entry.toObject());
            printOut(lines);
        }
    } else if (answer.value(QStringLiteral("entry")).isObject()) {
        printOut(entryLine(answer.value(QStringLiteral("entry")).toObject()));
    }
    return 0;
}

// Starts the app in its own session, detached from this terminal, as a plain start would.
pid_t startInstance()
{
    // The program by its own path, so that the process is named after it in top, pgrep and
    // killall; /proc/self/exe only when the file was replaced meanwhile (an upgrade).
    QByteArray executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toLocal8Bit();
    if (executable.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(executable)))
        executable = "/proc/self/exe";
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::setsid();
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere >= 0) {
        ::dup2(nowhere, STDIN_FILENO);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
    }
    ::setenv(startedForCommandVariable, "1", 1);
    char name[] = "brisvale-reminder";
    char* const arguments[] = {name, nullptr};
    ::execv(executable.constData(), arguments);
    ::_exit(127);
}

} // namespace

std::optional<int> runCommandLine(const CommandLine& commandLine, const SingleInstance& instance)
{
    using Command = CommandLine::Command;
    using Outcome = SingleInstance::Exchange::Outcome;
    if (commandLine.command == Command::Help) {
        printOut(commandLineHelp(QString::fromLatin1(program)));
        return 0;
    }
    if (commandLine.command == Command::Version) {
        printOut(commandLineVersion() + QLatin1Char('\n'));
        return 0;
    }

    const QByteArray request = requestFor(commandLine).encode();
    SingleInstance::Exchange exchange = instance.exchange(request);
    // An instance that was stopped or busy may still act on a request that timed out: asked again
    // with the same id, it answers with what it did instead of doing it twice.
    for (int attempt = 1; exchange.outcome == Outcome::NoAnswer && attempt < answerAttempts; ++attempt)
        exchange = instance.exchange(request);
    if (exchange.outcome == Outcome::Refused) {
        printError(exchange.problem);
        return 1;
    }
    if (exchange.outcome == Outcome::NoAnswer) {
        printError(
            QStringLiteral("Brisvale Reminder runs but does not answer (%1); it may still carry out the "
                           "command when it does.")
                .arg(instance.serverName()));
        return 1;
    }
    if (exchange.outcome == Outcome::Answered)
        return report(commandLine, exchange.answer);

    if (!commandLine.startsInstance()) {
        printError(QStringLiteral("Brisvale Reminder is not running."));
        return 1;
    }
    if (const QString problem = displayProblem(); !problem.isEmpty()) {
        printError(problem);
        return 1;
    }
    if (commandLine.command == Command::Run)
        return std::nullopt;

    const pid_t child = startInstance();
    if (child < 0) {
        printError(QStringLiteral("Could not start Brisvale Reminder."));
        return 1;
    }
    const QDeadlineTimer deadline(startDeadlineMs);
    while (!deadline.hasExpired()) {
        exchange = instance.exchange(request);
        if (exchange.outcome == Outcome::Answered)
            return report(commandLine, exchange.answer);
        if (exchange.outcome == Outcome::Refused) {
            printError(exchange.problem);
            return 1;
        }
        // One that listens but does not answer yet is still starting: asked again, with the same id.
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            // It may have lost a race to another start, which then holds the socket.
            exchange = instance.exchange(request);
            if (exchange.outcome == Outcome::Answered)
                return report(commandLine, exchange.answer);
            printError(QStringLiteral("Brisvale Reminder stopped right after its start (exit status %1).")
                           .arg(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
            return 1;
        }
        QThread::msleep(50);
    }
    printError(QStringLiteral("Brisvale Reminder was started but does not answer."));
    return 1;
}
