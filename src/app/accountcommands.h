#pragma once

#include <QByteArray>
#include <QStringList>

// The command line for CalDAV accounts, for scripts and set-up:
//   --add-account URL --user NAME [--list LISTNAME]   (the password comes from standard input)
//   --remove-account URL
//   --sync-now
// A running instance is told what changed; without one, the command does the work itself.
namespace AccountCommands {

bool requested(const QStringList& arguments);
// The process's exit status. arguments start with the program; needs a QCoreApplication, no display.
int run(const QStringList& arguments);

} // namespace AccountCommands
