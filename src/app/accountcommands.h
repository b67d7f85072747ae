#pragma once

struct AccountCommand;

// Carries out the account commands (commandline.h). A running instance is told what changed;
// without one, the command does the work itself.
namespace AccountCommands {

// The process's exit status. Needs a QCoreApplication, no display.
int run(const AccountCommand& command);

} // namespace AccountCommands
