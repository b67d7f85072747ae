#pragma once

#include <QString>
#include <functional>
#include <optional>

// Shows the bell in the tray to screen readers as a button named "Brisvale Reminder", or
// "Brisvale Reminder: 5m" while a countdown runs, with its tooltip as the description; its press
// action clicks it. The bell's window is found by its class, TrayBellWindow, among the
// application's windows.
namespace BellAccessibility {

struct Source
{
    // The countdown beside the bell, none for the plain bell.
    std::function<std::optional<QString>()> countdown;
    // What a press and a pull do, in the interface language.
    std::function<QString()> hint;
};

// Once, before the first window is shown.
void install(Source source);
// The countdown or the language changed: screen readers read the bell again.
void announceChange();

} // namespace BellAccessibility
