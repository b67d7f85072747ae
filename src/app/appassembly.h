#pragma once

#include "appinformation.h"
#include "mappedfiles.h"
#include "tray/traychoice.h"
#include "updater.h"

#include <QStringList>
#include <memory>
#include <optional>

class AccountKeyring;
class CalDavAccounts;
class CalDavSync;
class Clock;
class DurationTexts;
class InstanceCommands;
class L10n;
class NotificationCenter;
class PanelContent;
class PanelModule;
class PortalColorScheme;
class Preferences;
class ReminderUpdates;
class TrayController;
class UserDefaults;
class VdirReminders;
class XdgAutostart;

// What a test or a bench swaps in; left as they are, the assembly is the app main() runs.
struct AppAssemblyOptions
{
    // Null: the settings file, the system clock, alerts through the session bus.
    UserDefaults* defaults = nullptr;
    const Clock* clock = nullptr;
    NotificationCenter* center = nullptr;
    // Empty: the system's own languages and locale.
    QStringList systemUiLanguages;
    QString systemLocaleName;
    TrayChoice::Mode trayMode = TrayChoice::Mode::Auto;
    // The reminder lists as folders of files, mirrored to CalDAV accounts when calDav is on too.
    bool reminderFolders = true;
    bool calDav = true;
    bool updates = true;
    // Empty: what the build was configured with, and the updater's usual folders.
    std::optional<AppInformation> appInformation;
    std::optional<UpdaterOptions> updaterOptions;
    // The real panel views, or a stand-in given here; neither: the panel does not open.
    bool panelViews = true;
    PanelContent* panelContent = nullptr;
    // What makes the panel's window, its views and the update window; null: the module beside
    // the binary, loaded when the panel is first wanted.
    PanelModule* panelModule = nullptr;
    // The login item and the desktop's colour scheme behind the settings page.
    bool desktopSettings = true;
    // The bell's accessible name and its announcements.
    bool bellAccessibility = true;

    // Only the store, the controller and its alerts, on what the caller gives: no reminder
    // folders, accounts, updates, panel or accessibility.
    static AppAssemblyOptions controllerOnly(UserDefaults& defaults, const Clock& clock,
                                             NotificationCenter& center);
};

// The app's objects, made and wired once: by main() and by every test and bench that runs the
// app, so they all run the same app. Built after the application object, started with start()
// once the event loop is about to run.
class AppAssembly
{
public:
    explicit AppAssembly(const AppAssemblyOptions& options = {});
    ~AppAssembly();
    AppAssembly(const AppAssembly&) = delete;
    AppAssembly& operator=(const AppAssembly&) = delete;

    void start();
    // After the event loop: the list is saved and the panel's items go before its views.
    void stop();

    UserDefaults& defaults() { return *m_defaults; }
    Preferences& preferences() { return *m_preferences; }
    L10n& l10n() { return *m_l10n; }
    const Clock& clock() const { return *m_clock; }
    NotificationCenter& center() { return *m_center; }
    TrayController& controller() { return *m_controller; }
    // Null when the options leave them out; the CalDAV sync also until an account exists.
    ReminderUpdates* updates() const { return m_updates.get(); }
    CalDavSync* calDav() const { return m_calDav.get(); }
    InstanceCommands& commands() { return *m_commands; }

private:
    void makePanelViews(const AppAssemblyOptions& options);
    // Made on first need: at start only when an account exists.
    AccountKeyring& ensureKeyring();
    CalDavSync& ensureCalDav();
    PanelModule* panelModule();

    // In the order of their making: each is destroyed before what it uses.
    std::unique_ptr<UserDefaults> m_ownDefaults;
    UserDefaults* m_defaults = nullptr;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<L10n> m_l10n;
    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_clock = nullptr;
    std::unique_ptr<VdirReminders> m_reminders;
    std::unique_ptr<CalDavAccounts> m_accounts;
    std::unique_ptr<AccountKeyring> m_keyring;
    std::unique_ptr<CalDavSync> m_calDav;
    std::unique_ptr<ReminderUpdates> m_updates;
    std::unique_ptr<NotificationCenter> m_ownCenter;
    NotificationCenter* m_center = nullptr;
    std::unique_ptr<TrayController> m_controller;
    std::unique_ptr<DurationTexts> m_panelDurations;
    std::unique_ptr<XdgAutostart> m_loginItem;
    std::unique_ptr<PortalColorScheme> m_colorScheme;
    std::unique_ptr<PanelContent> m_views;
    PanelModule* m_panelModule = nullptr;
    // What of the libraries was resident before the panel's module was loaded; what the panel
    // read since leaves the resident set when its engine goes.
    MappedFiles::ResidentPages m_pagesBeforePanel;
    PanelContent* m_content = nullptr;
    std::unique_ptr<InstanceCommands> m_commands;
    bool m_started = false;
};
