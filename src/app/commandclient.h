#pragma once

#include <optional>

struct CommandLine;
class SingleInstance;

// Carries out a command line from a terminal or a desktop shortcut: prints help or the version,
// or hands the command to the running instance, starting one in the background first where the
// command needs it. Returns the exit status, or nothing when this process should itself become
// the app (a plain start with none running).
std::optional<int> runCommandLine(const CommandLine& commandLine, const SingleInstance& instance);

// Set in the environment of an instance started for a command: when another instance won the race
// meanwhile, it leaves quietly instead of opening that one's panel.
inline constexpr char startedForCommandVariable[] = "BRISVALE_STARTED_FOR_COMMAND";
