#pragma once

#include "menubar/pulldirection.h"

#include <QList>
#include <QString>
#include <functional>

class ColorSchemeSource;
class LoginItem;

// One writable list of the reminders database that new mirrored reminders can go to.
struct ReminderListChoice
{
    QString id;
    QString title;
};

// A CalDAV account as the settings page lists it.
struct CaldavAccountRow
{
    QString id;
    QString label; // "alice@dav.example.org"
    bool signInFailed = false;
};

// The services of other layers that the panel's controls call. A control whose service is not
// given is shown disabled rather than pretending to work.
struct PanelServices
{
    // Turns the mirror into the reminders database on or off (the store's setSyncEnabled).
    std::function<void(bool)> setSyncEnabled;
    // The lists that allow new reminders, in the database's order.
    std::function<QList<ReminderListChoice>()> writableReminderLists;
    // The CalDAV accounts; adding signs in and reports "" or why it failed, later, through done.
    std::function<QList<CaldavAccountRow>()> caldavAccounts;
    std::function<void(const QString& server, const QString& user, const QString& password,
                       std::function<void(const QString& error)> done)>
        addCaldavAccount;
    // "" or why the account could not be removed.
    std::function<QString(const QString& id)> removeCaldavAccount;
    // Whether the updater has a feed address and a signing key, asked each time the page is made.
    std::function<bool()> updatesConfigured;
    std::function<void()> checkForUpdates;
    LoginItem* loginItem = nullptr;
    // The desktop's light or dark preference; without it "automatic" is light.
    ColorSchemeSource* colorScheme = nullptr;
    // Whether a compositor draws translucent windows, asked each time content is made.
    std::function<bool()> compositorRunning;
    // Ends the application; QCoreApplication::quit when not given.
    std::function<void()> quit;
    // Hides the panel (Escape once nothing inside takes it).
    std::function<void()> closePanel;
    // Which way a pull from the bell goes, asked each time content is made; down when not given.
    std::function<PullDirection()> pullDirection;
};
