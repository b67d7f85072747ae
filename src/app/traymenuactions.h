#pragma once

#include "tray/traymenu.h"

#include <QString>
#include <functional>

class CountdownClock;
class EntryStore;
class L10n;
class PanelPresenter;

// The bell's menu: its lines in the interface language, with the countdown first while a timer
// runs, and what each does, through the same entry points as the panel and the bell.
class TrayMenuActions
{
public:
    enum Id : int {
        Countdown = 1,
        TogglePanel,
        QuickStartFirst, // one id for each quick start, in their order
        NewReminder = QuickStartFirst + 16,
        Settings,
        Quit,
        SeparatorFirst = 100,
    };

    TrayMenuActions(L10n& l10n, EntryStore& store, CountdownClock& countdown, PanelPresenter& presenter,
                    std::function<void()> quit);

    TrayMenu menu() const;
    void choose(int id);

private:
    QString text(const QString& key) const;

    L10n& m_l10n;
    EntryStore& m_store;
    CountdownClock& m_countdown;
    PanelPresenter& m_presenter;
    std::function<void()> m_quit;
};
