/*
 * Makes the app's objects in dependency order, wires them together, and later starts and stops
 * them. The constructor takes each swapped-in object from the options or makes and owns a default,
 * then lends pointers and references to what is built after it. The panel's module, the keyring
 * and the CalDAV sync are made on first use, through panelModule(), ensureKeyring() and
 * ensureCalDav(), in part from callbacks that run long after construction. m_started links start()
 * with that late making: a sync made before it waits for start(), one made after it is started at
 * once.
 */
#include "appassembly.h"

#include "accountkeyring.h"
#include "accountsetup.h"
#include "bellaccessibility.h"
#include "caldavaccounts.h"
#include "caldavsync.h"
#include "deferredpanelcontent.h"
#include "freedesktopnotificationcenter.h"
#include "instancecommands.h"
#include "l10n/l10n.h"
#include "logcategories.h"
#include "mappedfiles.h"
#include "panelmodule.h"
#include "panelmoduleloader.h"
#include "plistdefaults.h"
#include "portalcolorscheme.h"
#include "reminderupdates.h"
#include "store/clock.h"
#include "store/preferences.h"
#include "traycontroller.h"
#include "vdirreminders.h"
#include "xdgautostart.h"
#include "xdgfolders.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>

namespace {

// The accounts as the settings page lists them, with the lists their server deleted.
QList<CaldavAccountRow> caldavAccountRows(const CalDavAccounts& accounts, const CalDavSync* calDav)
{
    QList<CaldavAccountRow> rows;
    for (const CalDavAccount& account : accounts.accounts()) {
        // The two empty lists are filled in step below: the same index in goneLists and
        // goneListUrls means the same list.
        CaldavAccountRow row{account.id, account.label(), account.signInFailed, account.server.host(), {},
                             {}};
        // A null calDav means no sync has been made yet; the loop then runs over an empty list and
        // the row names no gone lists.
        for (const CalDavList& list : calDav ? calDav->goneLists(account.id) : QList<CalDavList>()) {
            row.goneLists.append(list.name);
            row.goneListUrls.append(list.url.toString());
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// The options keep the three references as plain pointers, so the caller's objects must outlive
// the assembly built from them.
AppAssemblyOptions AppAssemblyOptions::controllerOnly(UserDefaults& defaults, const Clock& clock,
                                                      NotificationCenter& center)
{
    AppAssemblyOptions options;
    options.defaults = &defaults;
    options.clock = &clock;
    options.center = &center;
    // This alone also keeps the accounts out, since the constructor makes them only over a
    // reminder store.
    options.reminderFolders = false;
    options.calDav = false;
    options.updates = false;
    options.panelViews = false;
    options.desktopSettings = false;
    options.bellAccessibility = false;
    return options;
}

// Owned members are made in the order the header declares them, except those made later on need. A
// new step has to come after whatever it uses directly; a callback may name something made further
// down, as long as it first runs after that.
AppAssembly::AppAssembly(const AppAssemblyOptions& options)
{
    m_defaults = options.defaults;
    // A swapped-in store stays the caller's. Otherwise m_ownDefaults owns the file, and m_defaults
    // points at whichever of the two is in use.
    if (!m_defaults) {
        auto file = std::make_unique<PlistDefaults>(PlistDefaults::defaultPath());
        // A problem is logged and the start goes on. It is read here because the move below leaves
        // file null.
        if (!file->loadProblem().isEmpty())
            qCWarning(lcApp, "%s", qPrintable(file->loadProblem()));
        m_ownDefaults = std::move(file);
        m_defaults = m_ownDefaults.get();
    }
    m_preferences = std::make_unique<Preferences>(*m_defaults);
    // Languages and locale fall back separately, so a caller can fix one and still get the
    // system's own value for the other.
    m_l10n = std::make_unique<L10n>(
        *m_preferences,
        options.systemUiLanguages.isEmpty() ? L10n::defaultSystemUiLanguages() : options.systemUiLanguages,
        options.systemLocaleName.isEmpty() ? L10n::defaultSystemLocaleName() : options.systemLocaleName);
    m_clock = options.clock;
    if (!m_clock) {
        m_ownClock = std::make_unique<SystemClock>();
        m_clock = m_ownClock.get();
    }
    if (options.reminderFolders)
        m_reminders = std::make_unique<VdirReminders>(VdirReminders::defaultPath(), *m_l10n);
    if (m_reminders && options.calDav) {
        // CalDAV accounts mirror their lists into folders of the same store. The sync, the
        // keyring and the network's reachability are made once an account exists.
        m_accounts =
            std::make_unique<CalDavAccounts>(CalDavAccounts::defaultPath(), VdirReminders::defaultPath());
    }
    // Set before anything can call panelModule(), which loads the real module only while this is
    // null.
    m_panelModule = options.panelModule;
    if (options.updates) {
        UpdaterOptions updaterOptions;
        updaterOptions.newestFeedPath = XdgFolders::appStateFolder() + QStringLiteral("/newest-update-feed");
        // Options given by the caller replace these as a whole. They are not merged, so the feed
        // path set above holds only when none are given.
        updaterOptions = options.updaterOptions.value_or(updaterOptions);
        if (!updaterOptions.makeWindow) {
            // Runs when the updater wants its window, and may be what first loads the panel's
            // module. The result is null when there is no module.
            updaterOptions.makeWindow = [this](Updater& updater) -> QWindow* {
                PanelModule* module = panelModule();
                return module ? module->makeUpdateWindow(updater) : nullptr;
            };
        }
        m_updates = std::make_unique<ReminderUpdates>(
            options.appInformation.value_or(AppInformation::fromBuild()), *m_l10n, *m_clock, updaterOptions);
    }
    m_center = options.center;
    if (!m_center) {
        auto center = std::make_unique<FreedesktopNotificationCenter>(
            *m_clock, FreedesktopNotificationCenter::defaultStateDirectory(), QDBusConnection::sessionBus());
        // Sleep is watched on the system bus, while the alerts go through the session bus given
        // above.
        center->watchSleep(QDBusConnection::systemBus());
        m_ownCenter = std::move(center);
        m_center = m_ownCenter.get();
    }

    m_controller = std::make_unique<TrayController>(*m_defaults, *m_center, *m_l10n, *m_clock);
    TrayController& controller = *m_controller;
    // The store only borrows the folders. m_reminders is declared before m_controller, so it is
    // destroyed after it.
    if (m_reminders)
        controller.store().setRemindersDatabase(m_reminders.get());
    // Null when the options leave updates out.
    controller.setUpdates(m_updates.get());
    controller.setTrayMode(options.trayMode);
    if (!controller.store().unreadableListCopy().isEmpty())
        qCWarning(lcApp, "the stored list could not be read in full; its bytes were kept in %s",
                  qPrintable(controller.store().unreadableListCopy()));

    // The maker is only stored here, so the module is not loaded until a window is wanted. It
    // gives null when loading failed.
    controller.panel().setMaker([this]() -> std::unique_ptr<PanelWindow> {
        PanelModule* module = panelModule();
        return module ? module->makeWindow() : nullptr;
    });
    // Qt Quick, QML and the module stay loaded (Qt never unloads them), but a closed panel need
    // not keep the pages it read of them and of the libraries before them resident all day: the
    // next opening reads them again.
    QObject::connect(&controller.panel(), &DeferredPanelWindow::released, &controller, [this] {
        // Asks the member and not panelModule(), which would load the module just to empty its
        // caches.
        if (m_panelModule)
            m_panelModule->releaseCaches();
        // The snapshot is empty when the module came from the options, since it is taken only
        // right before a real load.
        if (!m_pagesBeforePanel.pages.isEmpty())
            MappedFiles::releaseCleanPagesSince(m_pagesBeforePanel);
    });
    // Content given by the caller wins, even with panelViews left on.
    if (options.panelContent)
        m_content = options.panelContent;
    else if (options.panelViews)
        makePanelViews(options);
    // Without content nothing listens to panelRequested, so a click on an alert opens no panel.
    if (m_content) {
        controller.setPanelContent(m_content);
        // A click on an alert opens the panel.
        QObject::connect(&controller, &TrayController::panelRequested, &controller,
                         [&controller] { controller.presentPanel(std::nullopt); });
    }

    // Later starts and the command line, handed over by the one instance.
    m_commands = std::make_unique<InstanceCommands>(controller, [] { QCoreApplication::quit(); });
    if (m_accounts) {
        Preferences* preferences = m_preferences.get();
        // These go through ensureCalDav() because the first account may be added while the app
        // runs, when no sync exists yet.
        m_commands->syncNow = [this] { return ensureCalDav().requestRound(); };
        m_commands->syncProblems = [this](quint64 round) { return ensureCalDav().problemsOfRound(round); };
        m_commands->syncRoundKnown = [this](quint64 round) { return ensureCalDav().knowsRound(round); };
        m_commands->useList = [this, &controller, preferences](const QString& folder) {
            // An account added from the command line, with its list for new reminders.
            preferences->setReminderList(folder);
            controller.store().setSyncEnabled(true);
            ensureCalDav().syncNow();
        };
        // Has to come after the controller is made, because ensureCalDav() connects the sync to
        // the controller's store. The sync does not run yet: m_started is still false, so start()
        // sets it going.
        if (!m_accounts->accounts().isEmpty())
            ensureCalDav();
    }

    if (options.bellAccessibility) {
        // Functions are handed over instead of texts, so the label and tooltip can be read as they
        // are at the moment of asking. The two connections below tell when they may have changed.
        BellAccessibility::install({[&controller] { return controller.currentCountdownLabel(); },
                                    [&controller] { return controller.bellToolTip(); }});
        QObject::connect(&controller, &TrayController::countdownLabelChanged, &controller,
                         [] { BellAccessibility::announceChange(); });
        QObject::connect(m_l10n.get(), &L10n::languageChanged, &controller,
                         [] { BellAccessibility::announceChange(); });
    }
}

// The panel's views and the services its controls call.
void AppAssembly::makePanelViews(const AppAssemblyOptions& options)
{
    // The callbacks capture these references and outlive this function. That works because they
    // refer to the objects behind the members, not to anything local.
    TrayController& controller = *m_controller;
    L10n& l10n = *m_l10n;
    m_panelDurations = std::make_unique<DurationTexts>(l10n, *m_clock);
    PanelServices services;
    services.setSyncEnabled = [&controller](bool on) { controller.store().setSyncEnabled(on); };
    if (m_accounts) {
        CalDavAccounts& accounts = *m_accounts;
        // The sync is made on first use; until then no list can have been found gone.
        services.caldavAccounts = [this, &accounts] { return caldavAccountRows(accounts, m_calDav.get()); };
        services.addCaldavAccount = [this](const QString& server, const QString& user,
                                           const QString& password, bool trustRedirect,
                                           std::function<void(const QString&, const QString&)> done) {
            ensureCalDav().setUpAccount(server, user, password, trustRedirect,
                                        [done = std::move(done)](const QString& error, const QUrl& redirect) {
                                            // The page deals in text, so the redirect becomes a
                                            // string here; toDisplayString() leaves out a password
                                            // held in the URL.
                                            done(error, redirect.toDisplayString());
                                        });
        };
        services.recreateCaldavList = [this](const QString& accountId, const QString& listUrl,
                                             std::function<void(const QString&)> done) {
            ensureCalDav().recreateList(accountId, QUrl(listUrl), std::move(done));
        };
        services.cancelCaldavAccount = [this] {
            // Uses the member directly: without a sync no set-up can be under way, and cancelling
            // should not make one.
            if (m_calDav)
                m_calDav->cancelAccountSetUp();
        };
        services.removeCaldavAccount = [this, &accounts, &l10n](const QString& id) {
            // Works without a sync. It is given the same state directory that ensureCalDav() gives
            // the sync, so both mean the same files.
            return removeAccount(accounts, ensureKeyring(), l10n, id, CalDavSync::defaultStateDirectory());
        };
        services.accountOfList =
            [&accounts](const QString& folder) -> std::optional<ReminderListChoices::AccountOfList> {
            const auto owner = accounts.listOfFolder(folder);
            // A folder that no account mirrors has no owner to show.
            if (!owner)
                return std::nullopt;
            return ReminderListChoices::AccountOfList{owner->first.label(), owner->second.writable};
        };
    }
    // With updates off, makeUpdatesSection stays an empty function.
    if (ReminderUpdates* updates = m_updates.get()) {
        // Asked for by the settings page, so from within the panel's module.
        services.makeUpdatesSection = [this, updates, &l10n](QObject* parent) {
            return panelModule()->makeUpdatesSection(*updates, l10n, parent);
        };
    }
    if (options.desktopSettings) {
        m_loginItem = std::make_unique<XdgAutostart>(XdgAutostart::defaultEntryPath(),
                                                     QCoreApplication::applicationFilePath(), &l10n);
        m_colorScheme = std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus());
        services.loginItem = m_loginItem.get();
        services.colorScheme = m_colorScheme.get();
    }
    services.compositorRunning = [&controller] { return controller.compositorRunning(); };
    services.closePanel = [&controller] { controller.panel().hide(); };
    services.pullDirection = [&controller] { return controller.pullDirection(); };
    services.bellCanBePulled = [&controller] { return controller.bellCanBePulled(); };
    // The lambda copies services, so every callback and pointer must be set before this line; a
    // later change would not reach the views.
    m_views = std::make_unique<DeferredPanelContent>([this, services]() -> std::unique_ptr<PanelContent> {
        PanelModule* module = panelModule();
        return module ? module->makeViews(m_controller->store(), *m_l10n, *m_panelDurations, services)
                      : nullptr;
    });
    m_content = m_views.get();
    PanelContent* views = m_views.get();
    // views is the deferred object, which exists from here on whether or not the real views have
    // been made.
    QObject::connect(&controller, &TrayController::compositorChanged, &controller,
                     [views](bool running) { views->setCompositorRunning(running); });
}

PanelModule* AppAssembly::panelModule()
{
    // A failed load leaves the member null, so the next call takes a new snapshot and tries again.
    // The snapshot must come before the load, or the module's own pages would count as having been
    // there already.
    if (!m_panelModule) {
        m_pagesBeforePanel = MappedFiles::residentPages();
        m_panelModule = loadPanelModule();
    }
    return m_panelModule;
}

// m_views is declared after m_controller and so is destroyed first. The controller therefore has
// to let go of the content before the members are taken down.
AppAssembly::~AppAssembly()
{
    // The panel's items must not outlive the engine of the views that made them.
    m_controller->dropPanelContent();
}

AccountKeyring& AppAssembly::ensureKeyring()
{
    if (!m_keyring)
        m_keyring = std::make_unique<AccountKeyring>();
    return *m_keyring;
}

// Needs m_accounts, m_reminders and m_controller. The callers run only where m_accounts is set,
// and that is made only together with m_reminders.
CalDavSync& AppAssembly::ensureCalDav()
{
    if (m_calDav)
        return *m_calDav;
    m_calDav = std::make_unique<CalDavSync>(*m_accounts, ensureKeyring(), *m_l10n,
                                            CalDavSync::defaultStateDirectory());
    QObject::connect(m_reminders.get(), &RemindersDatabase::changed, m_calDav.get(),
                     &CalDavSync::localChanged);
    // With the store as the context object, these connections end when either the sync or the
    // store goes.
    EntryStore* store = &m_controller->store();
    QObject::connect(m_calDav.get(), &CalDavSync::message, store, &EntryStore::setMessage);
    // Only the sync's own word is taken back, never a message said since by someone else.
    QObject::connect(m_calDav.get(), &CalDavSync::messageWithdrawn, store, [store](const QString& text) {
        if (store->message() == text)
            store->setMessage(QString());
    });
    // Once the app has started, start() will not come by again for a sync made late.
    if (m_started)
        m_calDav->start();
    return *m_calDav;
}

void AppAssembly::start()
{
    m_started = true;
    m_controller->start();
    if (m_calDav)
        m_calDav->start();
}

void AppAssembly::stop()
{
    // The destructor drops the content once more, so dropPanelContent() has to bear a second call.
    m_controller->store().save();
    m_controller->dropPanelContent();
}
