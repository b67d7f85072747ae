#include "accountcommands.h"
#include "accountkeyring.h"
#include "accountsetup.h"
#include "bellaccessibility.h"
#include "caldavaccounts.h"
#include "caldavsync.h"
#include "commandclient.h"
#include "commandline.h"
#include "freedesktopnotificationcenter.h"
#include "instancecommands.h"
#include "instancerequest.h"
#include "l10n/l10n.h"
#include "panelviews.h"
#include "plistdefaults.h"
#include "portalcolorscheme.h"
#include "reminderupdates.h"
#include "singleinstance.h"
#include "store/clock.h"
#include "store/preferences.h"
#include "traycontroller.h"
#include "trayview/anchoredpanel.h"
#include "updatessection.h"
#include "vdirreminders.h"
#include "waylandsession.h"
#include "xdgautostart.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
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
    // Accounts are set up from scripts and terminals too: no display needed.
    if (AccountCommands::requested(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
        return AccountCommands::run(QCoreApplication::arguments());
    }
    const CommandLineParse parse = parseCommandLine(arguments);
    if (!parse.commandLine) {
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(parse.error));
        return 2;
    }
    const TrayChoice::Request tray = TrayChoice::fromCommandLine(QStringList{QString()} + arguments,
                                                                 qEnvironmentVariable("BRISVALE_TRAY"));
    if (!tray.error.isEmpty()) {
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(tray.error));
        return 2;
    }
    SingleInstance instance;
    if (const std::optional<int> status = runCommandLine(*parse.commandLine, instance))
        return *status;

    // Qt is given no arguments: every one was ours, and a title must never reach Qt as an option.
    int qtArgc = 1;
    QGuiApplication::setDesktopFileName(QStringLiteral(BRISVALE_APP_ID));
    WaylandSession::preferXWayland();
    QGuiApplication app(qtArgc, argv);
    QGuiApplication::setApplicationName(QStringLiteral(BRISVALE_APP_ID));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brisvale Reminder"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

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

    PlistDefaults defaults(PlistDefaults::defaultPath());
    if (!defaults.loadProblem().isEmpty())
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(defaults.loadProblem()));
    Preferences preferences(defaults);
    L10n l10n(preferences);
    SystemClock clock;
    VdirReminders reminders(VdirReminders::defaultPath(), l10n);
    // CalDAV accounts mirror their lists into folders of the same store.
    CalDavAccounts accounts(CalDavAccounts::defaultPath(), VdirReminders::defaultPath());
    AccountKeyring keyring;
    CalDavSync calDav(accounts, keyring, l10n, CalDavSync::defaultStateDirectory());
    QObject::connect(&reminders, &RemindersDatabase::changed, &calDav, &CalDavSync::localChanged);
    UpdaterOptions updaterOptions;
    updaterOptions.newestFeedPath =
        FreedesktopNotificationCenter::defaultStateDirectory() + QStringLiteral("/newest-update-feed");
    ReminderUpdates updates(AppInformation::fromBuild(), l10n, clock, updaterOptions);
    FreedesktopNotificationCenter center(clock, FreedesktopNotificationCenter::defaultStateDirectory(),
                                         QDBusConnection::sessionBus());
    TrayController controller(defaults, center, l10n, clock);
    controller.store().setRemindersDatabase(&reminders);
    controller.setUpdates(&updates);
    controller.setTrayMode(tray.mode);
    QObject::connect(&calDav, &CalDavSync::message, &controller.store(), &EntryStore::setMessage);
    if (!controller.store().unreadableListCopy().isEmpty())
        std::fprintf(stderr,
                     "brisvale-reminder: the stored list could not be read; its bytes were kept in %s\n",
                     qPrintable(controller.store().unreadableListCopy()));

    // The panel's views and the services its controls call.
    DurationTexts panelDurations(l10n, clock);
    XdgAutostart loginItem(XdgAutostart::defaultEntryPath(), QCoreApplication::applicationFilePath(), &l10n);
    PortalColorScheme colorScheme(QDBusConnection::sessionBus());
    PanelServices services;
    services.setSyncEnabled = [&controller](bool on) { controller.store().setSyncEnabled(on); };
    services.caldavAccounts = [&accounts] {
        QList<CaldavAccountRow> rows;
        for (const CalDavAccount& account : accounts.accounts())
            rows.append({account.id, account.label(), account.signInFailed});
        return rows;
    };
    services.addCaldavAccount = [&accounts, &keyring, &l10n,
                                 &calDav](const QString& server, const QString& user, const QString& password,
                                          std::function<void(const QString&)> done) {
        // After the form has shown that it is busy.
        QTimer::singleShot(0, &calDav, [&accounts, &keyring, &l10n, &calDav, server, user, password, done] {
            const AccountSetupResult added = addAccount(accounts, keyring, l10n, server, user, password);
            done(added.error);
            if (added.error.isEmpty())
                calDav.syncNow();
        });
    };
    services.removeCaldavAccount = [&accounts, &keyring, &l10n](const QString& id) {
        return removeAccount(accounts, keyring, l10n, id, CalDavSync::defaultStateDirectory());
    };
    services.accountOfList =
        [&accounts](const QString& folder) -> std::optional<ReminderListChoices::AccountOfList> {
        const auto owner = accounts.listOfFolder(folder);
        if (!owner)
            return std::nullopt;
        return ReminderListChoices::AccountOfList{owner->first.label(), owner->second.writable};
    };
    services.makeUpdatesSection = [&updates, &l10n](QObject* parent) {
        return new UpdatesSection(updates, l10n, parent);
    };
    services.loginItem = &loginItem;
    services.colorScheme = &colorScheme;
    services.compositorRunning = [&controller] { return controller.compositorRunning(); };
    services.closePanel = [&controller] { controller.panel().hide(); };
    services.pullDirection = [&controller] { return controller.pullDirection(); };
    services.bellCanBePulled = [&controller] { return controller.bellCanBePulled(); };
    AnchoredPanel::chooseRenderer();
    PanelViews views(controller.store(), l10n, panelDurations, services);
    controller.setPanelContent(&views);
    QObject::connect(&controller, &TrayController::compositorChanged, &views,
                     &PanelViews::setCompositorRunning);
    // A click on an alert opens the panel.
    QObject::connect(&controller, &TrayController::panelRequested, &controller,
                     [&controller] { controller.presentPanel(std::nullopt); });
    // Later starts and the command line, handed over by the one instance.
    InstanceCommands commands(controller, [&app] { app.quit(); });
    commands.syncNow = [&calDav] { calDav.syncNow(); };
    commands.useList = [&controller, &calDav, &preferences](const QString& folder) {
        // An account added from the command line, with its list for new reminders.
        preferences.setReminderList(folder);
        controller.store().setSyncEnabled(true);
        calDav.syncNow();
    };
    instance.setHandler([&commands](const QByteArray& request) { return commands.handle(request); });

    BellAccessibility::install({[&controller] { return controller.currentCountdownLabel(); },
                                [&controller] { return controller.bellToolTip(); }});
    QObject::connect(&controller, &TrayController::countdownLabelChanged, &controller,
                     [] { BellAccessibility::announceChange(); });
    QObject::connect(&l10n, &L10n::languageChanged, &controller, [] { BellAccessibility::announceChange(); });
    controller.start();
    calDav.start();
    const int status = app.exec();
    controller.store().save();
    controller.dropPanelContent();
    return status;
}
