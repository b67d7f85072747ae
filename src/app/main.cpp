#include "delegate.h"
#include "freedesktopnotificationcenter.h"
#include "l10n/l10n.h"
#include "panelviews.h"
#include "plistdefaults.h"
#include "portalcolorscheme.h"
#include "reminderupdates.h"
#include "singleinstance.h"
#include "store/clock.h"
#include "store/preferences.h"
#include "updatessection.h"
#include "vdirreminders.h"
#include "xdgautostart.h"

#include <QDBusConnection>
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
    QGuiApplication::setDesktopFileName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisvale Reminder"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.becomePrimary()) {
        if (instance.sendToPrimary("activate"))
            return 0;
        std::fprintf(stderr, "brisvale-reminder: another instance holds %s but does not answer.\n",
                     qPrintable(instance.lockPath()));
        return 1;
    }
    quitOnTerminationSignals(app);

    PlistDefaults defaults(PlistDefaults::defaultPath());
    if (!defaults.loadProblem().isEmpty())
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(defaults.loadProblem()));
    Preferences preferences(defaults);
    L10n l10n(preferences);
    SystemClock clock;
    VdirReminders reminders(VdirReminders::defaultPath(), l10n);
    ReminderUpdates updates(AppInformation::fromBuild(), l10n, clock);
    FreedesktopNotificationCenter center(clock, FreedesktopNotificationCenter::defaultStateDirectory(),
                                         QDBusConnection::sessionBus());
    Delegate delegate(defaults, center, l10n, clock);
    delegate.store().setRemindersDatabase(&reminders);
    delegate.setUpdates(&updates);
    QObject::connect(&defaults, &PlistDefaults::writeFailed, &delegate.store(), &Timers::setMessage);
    if (!delegate.store().unreadableListCopy().isEmpty())
        std::fprintf(stderr,
                     "brisvale-reminder: the stored list could not be read; its bytes were kept in %s\n",
                     qPrintable(delegate.store().unreadableListCopy()));

    // The panel's views and the services its controls call.
    DurationTexts panelDurations(l10n, clock);
    XdgAutostart loginItem(XdgAutostart::defaultEntryPath(), QCoreApplication::applicationFilePath());
    PortalColorScheme colorScheme(QDBusConnection::sessionBus());
    PanelServices services;
    services.setSyncEnabled = [&delegate](bool on) { delegate.store().setSyncEnabled(on); };
    services.makeUpdatesSection = [&updates, &l10n](QObject* parent) {
        return new UpdatesSection(updates, l10n, parent);
    };
    services.loginItem = &loginItem;
    services.colorScheme = &colorScheme;
    services.compositorRunning = [&delegate] { return delegate.compositorRunning(); };
    PanelViews::chooseRenderer();
    PanelViews views(delegate.store(), l10n, panelDurations, services);
    delegate.setPanelContent(&views);
    QObject::connect(&delegate, &Delegate::compositorChanged, &views, &PanelViews::setCompositorRunning);
    // A click on an alert opens the panel, and so does a second start handing over to this one.
    QObject::connect(&delegate, &Delegate::panelRequested, &delegate,
                     [&delegate] { delegate.presentPanel(std::nullopt); });
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate,
                     [&delegate] { delegate.presentPanel(std::nullopt); });

    delegate.applicationDidFinishLaunching();
    const int status = app.exec();
    delegate.store().save();
    delegate.dropPanelContent();
    return status;
}
