#pragma once

#include <QString>
#include <QStringList>

// The XDG base directories, read at every call so a changed environment counts. A variable that is
// unset, empty or a relative path is ignored and the default under the home folder stands.
namespace XdgFolders {

// $XDG_CONFIG_HOME, or ~/.config.
QString configHome();
// $XDG_DATA_HOME, or ~/.local/share.
QString dataHome();
// $XDG_STATE_HOME, or ~/.local/state.
QString stateHome();
// The absolute folders of $XDG_DATA_DIRS, or /usr/local/share and /usr/share when it is unset or empty.
QStringList dataDirs();
// $XDG_RUNTIME_DIR, or empty: it has no default, so the caller chooses its own place.
QString runtimeDir();

// The app's own folder in each: <home>/<app id>.
QString appConfigFolder();
QString appDataFolder();
QString appStateFolder();

} // namespace XdgFolders
