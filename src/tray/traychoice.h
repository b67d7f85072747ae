#pragma once

#include <QString>
#include <optional>

// Which kind of tray holds the bell: chosen by --tray=auto|sni|xembed or BRISVALE_TRAY (the
// command line wins), and in auto mode by what the desktop offers at the moment.
namespace TrayChoice {

enum class Mode { Auto, Sni, XEmbed };
enum class Kind { None, Sni, XEmbed };

std::optional<Mode> parseMode(const QString& text);

struct Desktop
{
    bool xembedTray = false; // a tray manager owns _NET_SYSTEM_TRAY_S<n>
    // and it cannot pass a press and drag on to the bell: a proxy that turns icons into
    // StatusNotifierItems (xembedsniproxy), or a tray that draws the icons itself (LXQt's)
    bool xembedTrayTakesNoDrag = false;
    bool sniHost = false; // a StatusNotifierWatcher runs and a host registered with it
};
// Only XEmbed lets the bell itself be pulled, so an XEmbed tray that passes drags comes first.
Kind choose(Mode mode, const Desktop& desktop);

} // namespace TrayChoice
