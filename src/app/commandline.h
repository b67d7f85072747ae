#pragma once

#include "tray/traychoice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// What the user asked for on the command line. Read before any QGuiApplication exists, so help,
// version and bad input never need a display. Depends on QtCore only.
//
// To add an option: a row in the option table of commandline.cpp, a field or command here, and
// its check in finish() there; the help text and the man page follow the table.
struct CommandLine
{
    enum class Command {
        Run,     // no command: start the app, or show the running one's panel
        Help,    // --help
        Version, // --version
        Start,   // --start DURATION [--title TEXT] [--every DURATION [--count N | --until DATE]]
        At,      // --at HH:MM [--title TEXT] [--repeat RULE | --every DURATION] [--count N | --until DATE]
        List,    // --list [--json]
        Panel,   // --panel
        Quit,    // --quit
        New,     // --new TEXT: a timer or reminder read from words
    };

    Command command = Command::Run;
    qint64 seconds = 0; // Start
    QTime timeOfDay;    // At, whole minutes
    QString title;      // Start, At; empty means untitled
    // Start, At: how the entry repeats, an RRULE value; the first occurrence is the one made.
    std::optional<QString> repeat;
    bool json = false; // List
    QString words;     // New

    // Commands that start the app first when it does not run yet.
    bool startsInstance() const;
};

struct CommandLineParse
{
    std::optional<CommandLine> commandLine;
    QString error; // one plain sentence when commandLine is empty
};

// arguments without the program name.
CommandLineParse parseCommandLine(const QStringList& arguments);

// The command line for CalDAV accounts, for scripts and set-up:
//   --add-account URL --user NAME [--list LISTNAME] [--trust-redirect]
//                                 (the password comes from standard input)
//   --remove-account URL
//   --sync-now
struct AccountCommand
{
    enum class Action { Add, Remove, SyncNow };
    Action action = Action::SyncNow;
    QString server; // Add, Remove
    QString user;   // Add
    QString list;   // Add; empty lets the account choose
    // Add: the server may send the sign-in to another origin, which then becomes the account's.
    bool trustRedirect = false;
};

// Everything the command line asks for, read once: an account command, or a command for the app
// with the kind of tray it puts the bell into.
struct ParsedCommand
{
    std::optional<AccountCommand> account;
    std::optional<CommandLine> commandLine; // when there is no account command
    TrayChoice::Mode trayMode = TrayChoice::Mode::Auto;
    QString error; // one plain sentence; nothing else is set then
};

// arguments without the program name; trayVariable is BRISVALE_TRAY's value, which --tray overrides.
ParsedCommand parseArguments(const QStringList& arguments, const QString& trayVariable);

// "10m", "1h30m", "90s", "2h", or a bare number of minutes ("25"): whole seconds, or an error.
struct DurationParse
{
    std::optional<qint64> seconds;
    QString error;
};
DurationParse parseCommandLineDuration(QStringView text);

// "HH:MM" on a 24-hour clock.
std::optional<QTime> parseTimeOfDay(QStringView text);

// "YYYY-MM-DD".
std::optional<QDate> parseCommandLineDate(QStringView text);

// The longest timer the command line makes, and the longest title it accepts.
inline constexpr qint64 longestCommandLineDuration = 365LL * 24 * 3600;
inline constexpr qsizetype longestCommandLineTitle = 1000;
// The most occurrences --count takes.
inline constexpr int mostCommandLineOccurrences = 100000;

QString commandLineHelp(const QString& program);
QString commandLineVersion();
