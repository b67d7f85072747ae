/*
 * Turns the program's arguments into a checked command or a sentence saying what is wrong with
 * them; it prints nothing and carries nothing out. parseArguments() is the way in: it sends the
 * account commands to a parser of their own, and everything else through parseCommandLine(), which
 * collects each option once into a hash, and finish(), which checks how the options fit together
 * and reads their values. The tray's mode is settled last, from the arguments and the environment
 * variable. One table of options serves both the parsing and the help, and the small readers for
 * durations, times and dates return an empty optional on bad input.
 */
#include "commandline.h"

#include "store/repeatrule.h"
#include "tray/traychoice.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A row here makes parseCommandLine() accept the option and the help list it, but finish() must
// still act on it. An empty valueName is what makes an option a flag that refuses a value.
struct OptionSpec
{
    QLatin1StringView name;      // without the leading "--"
    QLatin1StringView valueName; // empty for a flag
    QLatin1StringView help;
};

// Every option, in the order the help lists them.
constexpr OptionSpec options[] = {
    {QLatin1StringView("start"), QLatin1StringView("DURATION"),
     QLatin1StringView("Start a timer: 10m, 1h30m, 90s, 2h, or minutes (25).")},
    {QLatin1StringView("at"), QLatin1StringView("HH:MM"),
     QLatin1StringView("Add a reminder at the next such time of day.")},
    {QLatin1StringView("title"), QLatin1StringView("TEXT"),
     QLatin1StringView("Title of the timer or reminder made by --start or --at.")},
    {QLatin1StringView("repeat"), QLatin1StringView("RULE"),
     QLatin1StringView("With --at: repeat daily, weekdays, weekly or monthly.")},
    {QLatin1StringView("every"), QLatin1StringView("DURATION"),
     QLatin1StringView("With --start or --at: repeat every so many minutes or hours (45m, 2h).")},
    {QLatin1StringView("count"), QLatin1StringView("N"),
     QLatin1StringView("With --repeat or --every: stop after N occurrences, the first included.")},
    {QLatin1StringView("until"), QLatin1StringView("YYYY-MM-DD"),
     QLatin1StringView("With --repeat or --every: the last day an occurrence may fall on.")},
    {QLatin1StringView("new"), QLatin1StringView("TEXT"),
     QLatin1StringView(
         "Make one from words: \"tea 4m\", \"call mom at 18:30\", \"standup weekdays at 9:15\".")},
    {QLatin1StringView("list"), {}, QLatin1StringView("Print the active timers and reminders.")},
    {QLatin1StringView("json"), {}, QLatin1StringView("With --list: print them as a JSON array.")},
    {QLatin1StringView("panel"), {}, QLatin1StringView("Open or close the panel under the bell.")},
    {QLatin1StringView("quit"), {}, QLatin1StringView("Quit the running Brisvale Reminder.")},
    {QLatin1StringView("tray"), QLatin1StringView("MODE"),
     QLatin1StringView("Where the bell lives: auto, sni or xembed (or BRISVALE_TRAY).")},
    {QLatin1StringView("help"), {}, QLatin1StringView("Show this help and exit.")},
    {QLatin1StringView("version"), {}, QLatin1StringView("Show the version and exit.")},
};

// The match is exact and case-sensitive, so "Start" finds nothing. The pointer leads into the
// constant table and stays valid for the whole run.
const OptionSpec* findOption(QStringView name)
{
    for (const OptionSpec& option : options) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

QString message(const char* text)
{
    return QString::fromUtf8(text);
}

// Covers tabs, line breaks and the other control codes. Invisible formatting characters belong to
// another Unicode category and pass.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// --repeat or --every, with --count or --until, as the rule they make; "" or why they make none.
QString readRepeat(const QHash<QString, QString>& given, CommandLine& line)
{
    const bool repeat = given.contains(QLatin1StringView("repeat"));
    const bool every = given.contains(QLatin1StringView("every"));
    // No repeat asked for: line.repeat stays as it was. A lone --count or --until does not get
    // this far, since finish() has refused it already.
    if (!repeat && !every)
        return {};
    if (repeat && every)
        return message("--repeat and --every cannot be combined.");
    if (given.contains(QLatin1StringView("count")) && given.contains(QLatin1StringView("until")))
        return message("--count and --until cannot be combined.");
    // Filled by exactly one branch below or the function returns, so the later rule-> calls always
    // find a value.
    std::optional<RepeatRule> rule;
    if (repeat) {
        const QString name = given.value(QStringLiteral("repeat"));
        if (name == u"daily")
            rule = RepeatRule::daily();
        else if (name == u"weekdays")
            rule = RepeatRule::weekdays();
        else if (name == u"weekly")
            rule = RepeatRule::weekly();
        else if (name == u"monthly")
            rule = RepeatRule::monthly();
        else
            return message("--repeat is \"%1\"; it must be daily, weekdays, weekly or monthly.").arg(name);
    } else {
        const QString text = given.value(QStringLiteral("every"));
        const DurationParse duration = parseCommandLineDuration(text);
        // The duration's own message is passed on. It also rules out zero and negative intervals,
        // so minutes is at least 1 further down.
        if (!duration.seconds)
            return duration.error;
        // Seconds are fine if they add up: "120s" is two minutes, while "90s" leaves 30 over and
        // is refused.
        if (*duration.seconds % 60 != 0)
            return message("--every is \"%1\"; it must be whole minutes, such as 45m or 2h.").arg(text);
        const qint64 minutes = *duration.seconds / 60;
        // Whole hours are exempt because they become an hourly rule below. Only an interval that
        // has to be counted in minutes is held to mostInterval.
        if (minutes % 60 != 0 && minutes > RepeatRule::mostInterval)
            return message("--every is \"%1\"; beyond %2 minutes it must be whole hours.")
                .arg(text)
                .arg(RepeatRule::mostInterval);
        // "120m" and "2h" both give everyHours(2), so the same interval has one form. "45m" leaves
        // a remainder and becomes everyMinutes(45).
        rule = minutes % 60 == 0 ? RepeatRule::everyHours(static_cast<int>(minutes / 60))
                                 : RepeatRule::everyMinutes(static_cast<int>(minutes));
    }
    if (given.contains(QLatin1StringView("count"))) {
        const QString text = given.value(QStringLiteral("count"));
        bool ok = false;
        const int count = text.toInt(&ok);
        // toInt() would also take "+3", so the first character must be a digit. An empty text has
        // already failed at !ok, which keeps front() from being called on it.
        if (!ok || count < 1 || count > mostCommandLineOccurrences || !text.front().isDigit())
            return message("--count is \"%1\"; it must be a whole number from 1 to %2.")
                .arg(text)
                .arg(mostCommandLineOccurrences);
        rule = rule->withCount(count);
    }
    if (given.contains(QLatin1StringView("until"))) {
        const QString text = given.value(QStringLiteral("until"));
        const std::optional<QDate> until = parseCommandLineDate(text);
        if (!until)
            return message("--until is \"%1\"; write a date as YYYY-MM-DD, such as 2027-03-31.").arg(text);
        // Today is still allowed; only earlier days, by the local date, are refused.
        if (*until < QDate::currentDate())
            return message("--until is %1, a day that has passed.").arg(text);
        rule = rule->withUntil(*until);
    }
    // Written only once every check has passed. The rule travels as text from here on: the client
    // copies line.repeat into its request.
    line.repeat = rule->text();
    return {};
}

// The options given, each once, checked against the command they belong to.
CommandLineParse finish(const QHash<QString, QString>& given)
{
    // The options that each name a command, of which one line may hold at most one. The tray is
    // missing here because it goes along with any of them.
    static constexpr QLatin1StringView commands[] = {QLatin1StringView("help"),  QLatin1StringView("version"),
                                                     QLatin1StringView("start"), QLatin1StringView("at"),
                                                     QLatin1StringView("new"),   QLatin1StringView("list"),
                                                     QLatin1StringView("panel"), QLatin1StringView("quit")};
    QStringList chosen;
    for (QLatin1StringView command : commands) {
        if (given.contains(command))
            chosen.append(QStringLiteral("--") + command);
    }
    // Help wins over everything else, as users expect of --help anywhere on a line.
    CommandLine line;
    // Comes before the check on combinations, so "--help --start 5m" shows the help. An unknown or
    // repeated option was refused before this function was called.
    if (given.contains(QLatin1StringView("help"))) {
        line.command = CommandLine::Command::Help;
        return {line, {}};
    }
    // The names follow the array above, not the order typed: "--list --at 07:30" gives "--at and
    // --list cannot be combined."
    if (chosen.size() > 1)
        return {std::nullopt, chosen.join(QLatin1StringView(" and ")) + message(" cannot be combined.")};

    // Returns an empty string when the option is absent or one of its owners is there, otherwise
    // the complaint. A lone --count gives "--count needs --repeat or --every."
    const auto onlyWith = [&given](QLatin1StringView option,
                                   std::initializer_list<QLatin1StringView> owners) -> QString {
        if (!given.contains(option))
            return {};
        for (QLatin1StringView owner : owners) {
            if (given.contains(owner))
                return {};
        }
        QStringList names;
        for (QLatin1StringView owner : owners)
            names.append(QStringLiteral("--") + owner);
        return QStringLiteral("--") + option + message(" needs ") + names.join(QLatin1StringView(" or ")) +
               QLatin1Char('.');
    };
    // All six checks are worked out first, and the first complaint in this order is reported. With
    // "--start 5m --repeat daily" that is "--repeat needs --at."
    for (const QString& problem :
         {onlyWith(QLatin1StringView("title"), {QLatin1StringView("start"), QLatin1StringView("at")}),
          onlyWith(QLatin1StringView("json"), {QLatin1StringView("list")}),
          onlyWith(QLatin1StringView("repeat"), {QLatin1StringView("at")}),
          onlyWith(QLatin1StringView("every"), {QLatin1StringView("start"), QLatin1StringView("at")}),
          onlyWith(QLatin1StringView("count"), {QLatin1StringView("repeat"), QLatin1StringView("every")}),
          onlyWith(QLatin1StringView("until"), {QLatin1StringView("repeat"), QLatin1StringView("every")})}) {
        if (!problem.isEmpty())
            return {std::nullopt, problem};
    }

    // Only checked here. The mode itself is read by trayMode(), which also looks at the
    // environment variable.
    if (given.contains(QLatin1StringView("tray"))) {
        const QString tray = given.value(QStringLiteral("tray"));
        if (!TrayChoice::parseMode(tray))
            return {std::nullopt, message("--tray is \"%1\"; it must be auto, sni or xembed.").arg(tray)};
    }

    if (given.contains(QLatin1StringView("title"))) {
        line.title = given.value(QStringLiteral("title"));
        // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
        // counts as two.
        if (line.title.size() > longestCommandLineTitle)
            return {std::nullopt,
                    message("The title is longer than %1 characters.").arg(longestCommandLineTitle)};
        if (hasControlCharacter(line.title))
            return {std::nullopt, message("The title holds a control character such as a line break.")};
    }

    // Done before the command is settled, as --every serves both --start and --at.
    if (const QString problem = readRepeat(given, line); !problem.isEmpty())
        return {std::nullopt, problem};

    // At most one of these branches can apply, because combinations were refused above. With no
    // command given, line keeps the command it was made with.
    if (given.contains(QLatin1StringView("version"))) {
        line.command = CommandLine::Command::Version;
    } else if (given.contains(QLatin1StringView("start"))) {
        const DurationParse duration = parseCommandLineDuration(given.value(QStringLiteral("start")));
        // The message already quotes the text and says what to write, so it is passed on as it is.
        if (!duration.seconds)
            return {std::nullopt, duration.error};
        line.command = CommandLine::Command::Start;
        line.seconds = *duration.seconds;
    } else if (given.contains(QLatin1StringView("at"))) {
        const std::optional<QTime> time = parseTimeOfDay(given.value(QStringLiteral("at")));
        if (!time)
            return {std::nullopt, message("\"%1\" is not a time of day; write HH:MM, such as 07:30 or 18:05.")
                                      .arg(given.value(QStringLiteral("at")))};
        line.command = CommandLine::Command::At;
        line.timeOfDay = *time;
    } else if (given.contains(QLatin1StringView("new"))) {
        // Read by the running app, in its language; here only what no reading could take.
        line.words = given.value(QStringLiteral("new"));
        // Trimmed only for this test. The words are kept with their spaces as typed.
        if (line.words.trimmed().isEmpty())
            return {std::nullopt, message("--new needs words, such as \"tea 4m\" or \"call mom at 18:30\".")};
        if (line.words.size() > longestCommandLineTitle)
            return {
                std::nullopt,
                message("The words of --new are longer than %1 characters.").arg(longestCommandLineTitle)};
        if (hasControlCharacter(line.words))
            return {std::nullopt,
                    message("The words of --new hold a control character such as a line break.")};
        line.command = CommandLine::Command::New;
    } else if (given.contains(QLatin1StringView("list"))) {
        line.command = CommandLine::Command::List;
        line.json = given.contains(QLatin1StringView("json"));
    } else if (given.contains(QLatin1StringView("panel"))) {
        line.command = CommandLine::Command::Panel;
    } else if (given.contains(QLatin1StringView("quit"))) {
        line.command = CommandLine::Command::Quit;
    }
    return {line, {}};
}

// These three are compared with whole arguments, so the server comes as the next argument and not
// after an equals sign.
const QString addAccountOption = QStringLiteral("--add-account");
const QString removeAccountOption = QStringLiteral("--remove-account");
const QString syncNowOption = QStringLiteral("--sync-now");

// One of them anywhere on the line hands the whole line to the account parser, so the ordinary
// options are unknown there.
bool accountCommandRequested(const QStringList& arguments)
{
    return arguments.contains(addAccountOption) || arguments.contains(removeAccountOption) ||
           arguments.contains(syncNowOption);
}

// The account commands take their own few options and nothing else.
ParsedCommand parseAccountCommand(const QStringList& arguments)
{
    ParsedCommand parsed;
    AccountCommand command;
    QString action;
    QString error;
    // A problem does not end the loop. It is kept in error and reported once all the arguments
    // have been read.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. Anything starting with "--" counts as a missing value: "--user --list Home"
        // reports that --user needs one.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                error = argument + QStringLiteral(" needs a value.");
                return QString();
            }
            return arguments.at(++i);
        };
        if (argument == addAccountOption || argument == removeAccountOption) {
            // A filled action means a second account command on the same line, be it the same one
            // again or another.
            if (!action.isEmpty())
                error = QStringLiteral("One of --add-account, --remove-account and --sync-now at a time.");
            action = argument;
            command.server = value();
        } else if (argument == syncNowOption) {
            if (!action.isEmpty())
                error = QStringLiteral("One of --add-account, --remove-account and --sync-now at a time.");
            action = argument;
        } else if (argument == QLatin1String("--user")) {
            command.user = value();
        } else if (argument == QLatin1String("--list")) {
            command.list = value();
        } else if (argument == QLatin1String("--trust-redirect")) {
            command.trustRedirect = true;
        } else {
            error = QStringLiteral("Unknown argument: ") + argument;
        }
    }
    // This and the next check run only while there is no error, so they do not cover up a more
    // exact complaint from the loop.
    if (error.isEmpty() && action == addAccountOption && command.user.isEmpty())
        error = QStringLiteral("--add-account needs --user NAME.");
    if (error.isEmpty() && action != addAccountOption &&
        (!command.user.isEmpty() || !command.list.isEmpty() || command.trustRedirect))
        error = QStringLiteral("--user, --list and --trust-redirect belong to --add-account.");
    // On an error neither account nor commandLine is filled in, so a caller has to look at error
    // first.
    if (!error.isEmpty()) {
        parsed.error = error;
        return parsed;
    }
    // action is never empty here: one of the three is on the line, and value() takes nothing that
    // starts with "--", so the loop has met it as an option. What remains after the first two is
    // therefore --sync-now.
    command.action = action == addAccountOption      ? AccountCommand::Action::Add
                     : action == removeAccountOption ? AccountCommand::Action::Remove
                                                     : AccountCommand::Action::SyncNow;
    parsed.account = command;
    return parsed;
}

// The tray: --tray wins over the variable; either, when given, must name a kind of tray.
QString trayMode(const QStringList& arguments, const QString& trayVariable, TrayChoice::Mode& mode)
{
    // Starts from the variable and is overwritten by --tray. source changes along with it, so that
    // the message names the place the bad value came from.
    QString chosen = trayVariable;
    QString source = QStringLiteral("BRISVALE_TRAY");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(u"--tray=")) {
            // Seven is the length of "--tray=", so "--tray=sni" leaves "sni".
            chosen = argument.mid(7);
            source = QStringLiteral("--tray");
        } else if (argument == u"--tray" && i + 1 < arguments.size()) {
            chosen = arguments.at(++i);
            source = QStringLiteral("--tray");
        } else if (argument == u"--tray") {
            return QStringLiteral("--tray needs a value: auto, sni or xembed.");
        }
    }
    // Nothing was chosen, so mode keeps what the caller put in it, which is Auto in
    // parseArguments().
    if (chosen.isEmpty())
        return {};
    if (const std::optional<TrayChoice::Mode> chosenMode = TrayChoice::parseMode(chosen)) {
        mode = *chosenMode;
        return {};
    }
    return QStringLiteral("%1 is \"%2\"; it must be auto, sni or xembed.").arg(source, chosen);
}

} // namespace

// Gives back one of three things: an error, an account command, or a command line with its tray
// mode.
ParsedCommand parseArguments(const QStringList& arguments, const QString& trayVariable)
{
    // Has to come first, because parseCommandLine() does not know the account options and would
    // refuse them.
    if (accountCommandRequested(arguments))
        return parseAccountCommand(arguments);
    ParsedCommand parsed;
    // Runs before the tray is read, so a repeated --tray or one without a value has been refused
    // by then.
    const CommandLineParse line = parseCommandLine(arguments);
    if (!line.commandLine) {
        parsed.error = line.error;
        return parsed;
    }
    TrayChoice::Mode mode = TrayChoice::Mode::Auto;
    if (const QString error = trayMode(arguments, trayVariable, mode); !error.isEmpty()) {
        parsed.error = error;
        return parsed;
    }
    parsed.commandLine = line.commandLine;
    parsed.trayMode = mode;
    return parsed;
}

// Tells the client what to do when no instance answers: start one, or report that none is running.
// Printing a list or quitting makes no sense for an app that was not there.
bool CommandLine::startsInstance() const
{
    switch (command) {
    case Command::Run:
    case Command::Start:
    case Command::At:
    case Command::New:
    case Command::Panel:
        return true;
    case Command::Help:
    case Command::Version:
    case Command::List:
    case Command::Quit:
        return false;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new command is missing from it.
    return false;
}

// Accepts "--name value" and "--name=value", and stops at the first problem. Values are only
// collected here; finish() judges them.
CommandLineParse parseCommandLine(const QStringList& arguments)
{
    QHash<QString, QString> given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The second test refuses a bare "--", which has no name after the dashes.
        if (!argument.startsWith(QLatin1StringView("--")) || argument.size() == 2) {
            return {std::nullopt,
                    message("Unexpected argument \"%1\"; options start with --, see --help.").arg(argument)};
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // For "--title=Tea" equals is 7, so five characters from index 2 give "title". Without an
        // equals sign, -1 takes the rest of the argument.
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const OptionSpec* option = findOption(name);
        if (!option)
            return {std::nullopt, message("Unknown option \"--%1\"; see --help.").arg(name)};
        if (given.contains(name))
            return {std::nullopt, message("--%1 is given twice.").arg(name)};
        // A flag is stored with an empty value. finish() asks for flags with contains(), so being
        // in the hash is what counts.
        if (option->valueName.isEmpty()) {
            if (equals >= 0)
                return {std::nullopt, message("--%1 takes no value.").arg(name)};
            given.insert(name, QString());
        } else if (equals >= 0) {
            // Only the first equals sign divides: "--title=a=b" sets the title to "a=b".
            // "--title=" gives an empty value, not a missing one.
            given.insert(name, argument.mid(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, dashes included. That lets
            // "--start -5m" reach the duration parser, which can say that it is negative.
            given.insert(name, arguments.at(++i));
        } else {
            return {std::nullopt, message("--%1 needs a value: %2.").arg(name, option->valueName)};
        }
    }
    return finish(given);
}

// Returns seconds, or the reason there are none. For "1h30m" the first pass reads 1 and h for 3600
// and moves i to 2; the second reads 30 and m for 1800 more, which makes 5400.
DurationParse parseCommandLineDuration(QStringView text)
{
    // Both texts go in with a single arg() call, so a "%2" typed by the user is not taken for a
    // placeholder.
    const auto fail = [text](const char* why) {
        return DurationParse{std::nullopt,
                             message("\"%1\" is not a duration: %2 Write 10m, 1h30m, 90s, 2h or "
                                     "a number of minutes such as 25.")
                                 .arg(text.toString(), message(why))};
    };
    if (text.isEmpty())
        return fail("it is empty.");
    if (text.startsWith(QLatin1Char('-')))
        return fail("it is negative.");

    // Digits then a unit, with the units in falling order and each at most once; a lone number is minutes.
    qint64 total = 0;
    // Begins above every rank, so any of the three units may come first.
    int lastUnitRank = 3; // h = 2, m = 1, s = 0
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype digitsEnd = i;
        // Compares with '0' to '9' instead of using isDigit(), so digits of other scripts are not
        // taken.
        while (digitsEnd < text.size() && text.at(digitsEnd) >= u'0' && text.at(digitsEnd) <= u'9')
            ++digitsEnd;
        if (digitsEnd == i)
            return fail(text.at(i).isLetter() ? "a number must come before each unit."
                                              : "it holds a character that is neither a digit nor a unit.");
        // Twelve digits times 3600 is below 3.6 * 10^15, far inside a qint64. Neither toLongLong()
        // nor the sum of at most three such parts can overflow, so the upper limit can wait until
        // the end.
        if (digitsEnd - i > 12)
            return fail("the number is too large.");
        const qint64 number = text.sliced(i, digitsEnd - i).toLongLong();
        // The digits ran to the end without a unit. Alone they are minutes, so "25" gives 1500
        // seconds; after another part, as in "1h30", i is not 0 and the text is refused.
        if (digitsEnd == text.size()) {
            if (i != 0)
                return fail("the last number has no unit.");
            total = number * 60;
            break;
        }
        const QChar unit = text.at(digitsEnd);
        int rank = -1;
        qint64 unitSeconds = 0;
        if (unit == u'h') {
            rank = 2;
            unitSeconds = 3600;
        } else if (unit == u'm') {
            rank = 1;
            unitSeconds = 60;
        } else if (unit == u's') {
            rank = 0;
            unitSeconds = 1;
        } else if (unit.isLetter()) {
            return fail("the unit is not one of h, m and s.");
        } else {
            return fail("it holds a character that is neither a digit nor a unit.");
        }
        // Refuses both a wrong order and a repeat: in "30m1h" the h has rank 2 after 1, and in
        // "1h2h" it has 2 after 2.
        if (rank >= lastUnitRank)
            return fail("the units must come in the order h, m, s, each once.");
        lastUnitRank = rank;
        total += number * unitSeconds;
        // Steps over the unit to the next number, or to the end of the text, which ends the loop.
        i = digitsEnd + 1;
    }
    // Reached by texts such as "0" or "0h0m", which are well formed but leave nothing to count
    // down.
    if (total <= 0)
        return fail("it is zero.");
    if (total > longestCommandLineDuration)
        return fail("it is longer than a year.");
    return {total, {}};
}

// Takes one or two digits for the hour and exactly two for the minutes, so "7:30" and "07:30" mean
// the same time.
std::optional<QTime> parseTimeOfDay(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Three more than the colon's index means two characters follow it: "7:30" has its colon at 1
    // and size 4. "7:5" has size 3 and fails, and so does a text without a colon, where the index
    // is -1.
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    // Gives -1 for anything that is not a plain digit, which the range check below turns away
    // along with 24:00 or 7:60. The parts are at most two characters long, so value stays small.
    const auto number = [](QStringView digits) -> int {
        int value = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int hour = number(text.first(colon));
    const int minute = number(text.sliced(colon + 1));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

std::optional<QDate> parseCommandLineDate(QStringView text)
{
    // Fixes the form before Qt reads the date, so that year, month and day have their full number
    // of digits. Being static, the pattern is built once.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // The shape says nothing about the calendar: 2027-02-30 matches it but gives an invalid date,
    // so validity is asked for separately.
    const QDate date = QDate::fromString(text.toString(), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Builds the whole text without printing it. The part in the middle comes from the table, so a new
// row shows up here by itself.
QString commandLineHelp(const QString& program)
{
    QString help =
        message("Usage: %1 [OPTION]...\n"
                "Reminders and countdown timers from the tray. Without options it starts the app, or\n"
                "opens the panel of the one already running. The options below drive the running app\n"
                "and start it first when needed (--list and --quit only say that it does not run).\n\n")
            .arg(program);
    for (const OptionSpec& option : options) {
        QString left = QStringLiteral("  --") + option.name;
        if (!option.valueName.isEmpty())
            left += QLatin1Char(' ') + option.valueName;
        // Pads the left column to 22 characters. The widest one now, "  --until YYYY-MM-DD", has
        // 20; a longer one would not be cut but would push its help text to the right.
        help += left.leftJustified(22) + QLatin1Char(' ') + option.help + QLatin1Char('\n');
    }
    // Written out by hand because the account options are not in the table. A change in
    // parseAccountCommand() has to be repeated here.
    help +=
        message("\nCalDAV accounts (no display needed):\n"
                "  --add-account URL --user NAME [--list LISTNAME]\n"
                "                         Add a server account; the password is read from standard input.\n"
                "                         With --list, that list takes new reminders and sync is turned on.\n"
                "                         With --trust-redirect, a server that sends the sign-in to another\n"
                "                         address is followed there, and that address is the account's.\n"
                "  --remove-account URL   Remove the account and its password.\n"
                "  --sync-now             Run a sync round with every account now.\n");
    // The one arg() call at the end fills in every %1 of the examples.
    help += message("\nExamples:\n"
                    "  %1 --start 25m --title Tea\n"
                    "  %1 --at 07:30 --title \"Call the plumber\"\n"
                    "  %1 --at 09:15 --repeat weekdays --title Standup\n"
                    "  %1 --start 45m --every 45m --count 4 --title Stretch\n"
                    "  %1 --list --json\n\n"
                    "Exit status: 0 done, 1 the app could not be reached or started, 2 bad input.\n")
                .arg(program);
    return help;
}

QString commandLineVersion()
{
    // The macro must be a string literal, as it is joined to the name when compiled. No line break
    // is added; the client does that when it prints.
    return QStringLiteral("Brisvale Reminder " BRISVALE_VERSION);
}
