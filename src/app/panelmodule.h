#pragma once

#include "panelservices.h"

#include <QtPlugin>
#include <memory>

class DurationTexts;
class EntryStore;
class L10n;
class PanelContent;
class PanelWindow;
class QObject;
class QWindow;
class ReminderUpdates;
class Updater;
class UpdatesOffer;

// What needs Qt Quick and QML: the panel's window, its views and the update window. It lives in a
// module of its own that the app loads when one of them is first wanted, so a tray that is never
// clicked never maps Qt Quick; tests and benches link it in instead (builtInPanelModule).
class PanelModule
{
public:
    virtual ~PanelModule() = default;

    virtual std::unique_ptr<PanelWindow> makeWindow() = 0;
    virtual std::unique_ptr<PanelContent>
    makeViews(EntryStore& store, L10n& l10n, const DurationTexts& durations, PanelServices services) = 0;
    // The settings page's updates section, owned by parent.
    virtual UpdatesOffer* makeUpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent) = 0;
    // The window of an update check, owned by the caller.
    virtual QWindow* makeUpdateWindow(Updater& updater) = 0;
    // Once the panel's engine went: what Qt Quick keeps for the rest of the run (decoded images)
    // goes too.
    virtual void releaseCaches() = 0;
};

#define BrisvalePanelModule_iid "org.brisvale.Reminder.PanelModule/1"
Q_DECLARE_INTERFACE(PanelModule, BrisvalePanelModule_iid)

// The module in this process, for the tests and benches that link it (the panelmodule library).
PanelModule& builtInPanelModule();
