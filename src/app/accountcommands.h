#pragma once

#include <QByteArray>
#include <QStringList>

// The command line for CalDAV accounts, for scripts and set-up:
//   --add-account URL --user NAME [--list LISTNAME]   (the password comes from standard input)
//   --remove-account URL
//   --sync-now
// A running instance is told what changed; without one, the command does the work itself.
namespace AccountCommands {

// Requests a running instance understands, sent over the single-instance socket.
inline const QByteArray syncRequest = "caldav-sync";
inline const QByteArray useListRequest = "caldav-use-list "; // + local folder of the list

// arguments without the program name.
bool requested(const QStringList& arguments);
// The process's exit status. Makes the process's QCoreApplication; needs no display.
int run(const QStringList& arguments, char* program);

} // namespace AccountCommands
