#pragma once

#include "reminderlistchoices.h"
#include "tray/pulldirection.h"

#include <QStringList>
#include <functional>

class ColorSchemeSource;
class QObject;
class LoginItem;
class UpdatesOffer;

// A CalDAV account as the settings page lists it.
struct CaldavAccountRow
{
    QString id;
    QString label; // "alice@dav.example.org"
    bool signInFailed = false;
    QString host;             // of the server, as messages name it
    QStringList goneLists;    // names of its lists the server said were deleted
    QStringList goneListUrls; // the same lists, by address
};

// The services of other layers that the panel's controls call. A control whose service is not
// given is shown disabled rather than pretending to work.
struct PanelServices
{
    // Turns the mirror into the reminders database on or off (the store's setSyncEnabled).
    std::function<void(bool)> setSyncEnabled;
    // The CalDAV accounts; adding signs in and reports "" or why it failed, later, through done,
    // with where the server sent the sign-in when that is another origin. With trustRedirect
    // (the user said so) the sign-in follows it.
    std::function<QList<CaldavAccountRow>()> caldavAccounts;
    std::function<void(const QString& server, const QString& user, const QString& password,
                       bool trustRedirect,
                       std::function<void(const QString& error, const QString& redirect)> done)>
        addCaldavAccount;
    // Makes a list the server deleted again; its local copies go up to it. "" or why not, later.
    std::function<void(const QString& accountId, const QString& listUrl,
                       std::function<void(const QString& error)> done)>
        recreateCaldavList;
    // Calls changed, while context lives, whenever what caldavAccounts gives may have changed
    // without the panel doing anything (a round found a list deleted).
    std::function<void(QObject* context, std::function<void()> changed)> watchCaldavAccounts;
    // Forgets the account being added: its answer will not come.
    std::function<void()> cancelCaldavAccount;
    // "" or why the account could not be removed.
    std::function<QString(const QString& id)> removeCaldavAccount;
    // For a list folder of a CalDAV account: the account's name, and whether the list takes new
    // reminders; nothing for a local list.
    ReminderListChoices::AccountLookup accountOfList;
    // Makes the updates section of a settings page (its texts, whether a check can start, the
    // check), owned by parent. The lists for new reminders come from the store's database.
    std::function<UpdatesOffer*(QObject* parent)> makeUpdatesSection;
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
    // False where the bell cannot be pulled (a StatusNotifierItem): the pull card says to drag it instead.
    std::function<bool()> bellCanBePulled;
};
