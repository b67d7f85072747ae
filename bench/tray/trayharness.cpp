// The app as main() starts it, with a notification centre that keeps its requests in memory:
// for measuring the tray process before the desktop notification centre is part of the build.

#include "appassembly.h"
#include "recordingnotificationcenter.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setDesktopFileName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    RecordingNotificationCenter center;
    AppAssemblyOptions options;
    options.center = &center;
    options.reminderFolders = false;
    options.calDav = false;
    options.updates = false;
    options.panelViews = false;
    options.bellAccessibility = false;
    AppAssembly assembly(options);
    assembly.start();
    const int status = app.exec();
    assembly.stop();
    return status;
}
