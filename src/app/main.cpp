#include "accountcommands.h"
#include "appassembly.h"
#include "commandclient.h"
#include "commandline.h"
#include "instancecommands.h"
#include "instancerequest.h"
#include "singleinstance.h"
#include "waylandsession.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so everything is saved and closed in order.
void quitOnTerminationSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before Qt sees a display, so help, the version and bad input work anywhere.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedCommand parsed = parseArguments(arguments, qEnvironmentVariable("BRISVALE_TRAY"));
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(parsed.error));
        return 2;
    }
    // Accounts are set up from scripts and terminals too: no display needed.
    if (parsed.account) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
        return AccountCommands::run(*parsed.account);
    }
    SingleInstance instance;
    if (const std::optional<int> status = runCommandLine(*parsed.commandLine, instance))
        return *status;

    // Qt is given no arguments: every one was ours, and a title must never reach Qt as an option.
    int qtArgc = 1;
    QGuiApplication::setDesktopFileName(QStringLiteral(BRISVALE_APP_ID));
    WaylandSession::preferXWayland();
    QGuiApplication app(qtArgc, argv);
    QGuiApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisvale Reminder"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (const QString problem = instance.folderProblem(true); !problem.isEmpty()) {
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(problem));
        return 1;
    }
    if (!instance.becomePrimary()) {
        // Another start won the race since the command line looked.
        if (qEnvironmentVariableIsSet(startedForCommandVariable))
            return 0;
        if (instance.exchange(InstanceRequest{}.encode()).outcome ==
            SingleInstance::Exchange::Outcome::Answered)
            return 0;
        std::fprintf(stderr, "brisvale-reminder: another instance holds %s but does not answer.\n",
                     qPrintable(instance.lockPath()));
        return 1;
    }
    qunsetenv(startedForCommandVariable);
    quitOnTerminationSignals(app);

    AppAssemblyOptions options;
    options.trayMode = parsed.trayMode;
    AppAssembly assembly(options);
    InstanceCommands& commands = assembly.commands();
    instance.setHandler([&commands](const QByteArray& request) { return commands.handle(request); });
    assembly.start();
    const int status = app.exec();
    assembly.stop();
    return status;
}
