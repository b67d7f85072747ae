/*
 * Feeds argument lists to parseCommandLine and checks what comes back, without starting the app.
 * Rows of good input compare the command and its fields, rows of bad input demand no result and an
 * error containing a given phrase, and the repeating rows compare the recurrence rule built from
 * the options. The other slots read an end date back through RepeatRule, look for the options in
 * the help text and ask which commands start an instance. The slots share no state, so their order
 * doesn't matter.
 */
#include "commandline.h"
#include "store/repeatrule.h"

#include <QTest>

using Command = CommandLine::Command;

// QTest finds the private slots through the meta-object and pairs a test with its table by name:
// goodLines runs once per row of goodLines_data. Rename both halves of a pair together.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goodLines_data()
    {
        // Column names and types must match the QFETCH lines in goodLines; a mismatch shows up
        // only when the test runs, not when it compiles.
        QTest::addColumn<QStringList>("arguments");
        // Held as int, so Command needs no registration with Qt's type system; goodLines casts the
        // parsed command the same way.
        QTest::addColumn<int>("command");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("json");
        // The defaults are expectations too: a row that gives only arguments and a command also
        // demands zero seconds, no time, an empty title and no JSON.
        const auto row = [](const char* name, QStringList args, Command c, qint64 s = 0, QString t = {},
                            QString title = {}, bool json = false) {
            // Values fill the columns by position, so this order has to follow the addColumn calls
            // above.
            QTest::newRow(name) << args << int(c) << s << t << title << json;
        };
        row("nothing", {}, Command::Run);
        // The tray choice itself is not compared; the row shows that the option is accepted and
        // leaves the command at Run.
        row("tray chosen", {"--tray=sni"}, Command::Run);
        row("tray as a separate value", {"--tray", "xembed", "--panel"}, Command::Panel);
        row("help", {"--help"}, Command::Help);
        // A duration of 0 is an error on its own, as badLines_data shows, yet --help wins even
        // when it comes after the bad value.
        row("help beats bad input", {"--start", "0", "--help"}, Command::Help);
        row("version", {"--version"}, Command::Version);
        row("minutes", {"--start", "10m"}, Command::Start, 600);
        // 1 × 3600 + 30 × 60 = 5400 seconds.
        row("hours and minutes", {"--start", "1h30m"}, Command::Start, 5400);
        row("seconds", {"--start", "90s"}, Command::Start, 90);
        row("hours", {"--start", "2h"}, Command::Start, 7200);
        // A number standing alone counts as minutes: 25 × 60 = 1500.
        row("bare minutes", {"--start", "25"}, Command::Start, 1500);
        row("all units", {"--start", "1h2m3s"}, Command::Start, 3723);
        // Minutes aren't capped at 59 beside hours: 3600 + 90 × 60 = 9000.
        row("minutes over sixty", {"--start", "1h90m"}, Command::Start, 9000);
        // 365 days of 24 hours, the longest duration taken; one second more is refused in
        // badLines_data.
        row("exactly a year", {"--start", "8760h"}, Command::Start, 31536000);
        row("equals form", {"--start=25m", "--title=Tea"}, Command::Start, 1500, {}, "Tea");
        row("title first", {"--title", "Tea", "--start", "25m"}, Command::Start, 1500, {}, "Tea");
        // --title takes the next argument whatever it looks like, so --quit is text here and not a
        // second command.
        row("title like an option", {"--start", "5m", "--title", "--quit"}, Command::Start, 300, {},
            "--quit");
        row("unicode title", {"--start", "5m", "--title", "Tee für 2 ☕"}, Command::Start, 300, {},
            "Tee für 2 ☕");
        row("at", {"--at", "07:30"}, Command::At, 0, "07:30");
        // The hour may have one digit, while the minute needs two; the parsed time is compared in
        // its padded form.
        row("at one hour digit", {"--at", "7:05", "--title", "Bus"}, Command::At, 0, "07:05", "Bus");
        // Midnight is a valid QTime, unlike the null time that goodLines turns into an empty
        // string.
        row("at midnight", {"--at", "00:00"}, Command::At, 0, "00:00");
        row("at last minute", {"--at", "23:59"}, Command::At, 0, "23:59");
        row("list", {"--list"}, Command::List);
        row("list json", {"--json", "--list"}, Command::List, 0, {}, {}, true);
        row("panel", {"--panel"}, Command::Panel);
        row("quit", {"--quit"}, Command::Quit);
        // Read by the running app; the words travel as typed.
        row("new", {"--new", "tea 4m"}, Command::New);
    }
    void goodLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(qint64, seconds);
        QFETCH(QString, time);
        QFETCH(QString, title);
        QFETCH(bool, json);
        const CommandLineParse parse = parseCommandLine(arguments);
        // A failed check returns from the slot, so the dereferences below are reached only when
        // there is a parsed line.
        QVERIFY2(parse.commandLine.has_value(), qPrintable(parse.error));
        QCOMPARE(int(parse.commandLine->command), command);
        QCOMPARE(parse.commandLine->seconds, seconds);
        // An invalid time means that --at wasn't given and is compared as an empty string, the
        // default in the table.
        QCOMPARE(parse.commandLine->timeOfDay.isValid() ? parse.commandLine->timeOfDay.toString("HH:mm")
                                                        : QString(),
                 time);
        QCOMPARE(parse.commandLine->title, title);
        QCOMPARE(parse.commandLine->json, json);
        // The row for --new has its words as the second argument, and they must come through
        // unchanged; for other commands the field must be empty.
        QCOMPARE(parse.commandLine->words, command == int(Command::New) ? arguments.at(1) : QString());
    }

    // The says column holds a fragment of the expected message, so wording around it can change
    // without breaking the row.
    void badLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "Unknown option \"--frobnicate\"";
        QTest::newRow("single dash") << QStringList{"-h"} << "Unexpected argument \"-h\"";
        QTest::newRow("qt's own option") << QStringList{"-platform", "offscreen"} << "Unexpected argument";
        QTest::newRow("bare word") << QStringList{"25m"} << "Unexpected argument \"25m\"";
        QTest::newRow("lone dashes") << QStringList{"--"} << "Unexpected argument \"--\"";
        QTest::newRow("unknown unit") << QStringList{"--start", "10d"} << "not one of h, m and s";
        QTest::newRow("upper-case unit") << QStringList{"--start", "10M"} << "not one of h, m and s";
        QTest::newRow("zero") << QStringList{"--start", "0"} << "it is zero";
        QTest::newRow("zero with units") << QStringList{"--start", "0h0m"} << "it is zero";
        QTest::newRow("negative") << QStringList{"--start", "-5m"} << "negative";
        // 8760 × 3600 + 1 = 31536001 seconds, one past the limit that the good row "exactly a
        // year" meets.
        QTest::newRow("over a year") << QStringList{"--start", "8760h1s"} << "longer than a year";
        // Twenty nines don't fit in 64 bits, so this must be caught as the digits are read, before
        // any comparison with a year.
        QTest::newRow("huge number") << QStringList{"--start", "99999999999999999999m"} << "too large";
        QTest::newRow("decimal") << QStringList{"--start", "1.5h"} << "neither a digit nor a unit";
        QTest::newRow("space inside") << QStringList{"--start", "1h 30m"} << "neither a digit nor a unit";
        QTest::newRow("units out of order") << QStringList{"--start", "30m1h"} << "order h, m, s";
        QTest::newRow("unit twice") << QStringList{"--start", "5m5m"} << "order h, m, s";
        // A missing unit means minutes only when the number is the whole value; after 1h, the 30
        // is refused rather than guessed at.
        QTest::newRow("number without unit at end") << QStringList{"--start", "1h30"} << "no unit";
        QTest::newRow("unit without number") << QStringList{"--start", "h"} << "number must come before";
        // An empty argument is a value that was given, so its message differs from that of the
        // next row, where the value is absent.
        QTest::newRow("empty duration") << QStringList{"--start", ""} << "it is empty";
        QTest::newRow("start without value") << QStringList{"--start"} << "--start needs a value";
        QTest::newRow("hour 24") << QStringList{"--at", "24:00"} << "not a time of day";
        QTest::newRow("minute 60") << QStringList{"--at", "12:60"} << "not a time of day";
        QTest::newRow("no colon") << QStringList{"--at", "1230"} << "not a time of day";
        QTest::newRow("seconds given") << QStringList{"--at", "12:30:00"} << "not a time of day";
        QTest::newRow("one minute digit") << QStringList{"--at", "12:5"} << "not a time of day";
        // Qt's number conversion accepts a leading plus, so a time has to be checked for digits
        // and not just converted.
        QTest::newRow("signed hour") << QStringList{"--at", "+1:30"} << "not a time of day";
        QTest::newRow("am/pm") << QStringList{"--at", "7pm"} << "not a time of day";
        QTest::newRow("unknown tray") << QStringList{"--tray=kde"} << "it must be auto, sni or xembed";
        QTest::newRow("tray without value") << QStringList{"--tray"} << "--tray needs a value";
        QTest::newRow("two commands")
            << QStringList{"--start", "5m", "--quit"} << "--start and --quit cannot";
        QTest::newRow("option twice") << QStringList{"--start", "5m", "--start", "6m"} << "given twice";
        QTest::newRow("title alone") << QStringList{"--title", "Tea"} << "--title needs --start or --at";
        QTest::newRow("title with list") << QStringList{"--list", "--title", "Tea"} << "--title needs";
        QTest::newRow("json alone") << QStringList{"--json"} << "--json needs --list";
        QTest::newRow("flag with value") << QStringList{"--list=yes"} << "--list takes no value";
        // 1001 characters, one over the limit.
        QTest::newRow("title too long")
            << QStringList{"--start", "5m", "--title", QString(1001, 'x')} << "longer than 1000";
        QTest::newRow("title with line break")
            << QStringList{"--start", "5m", "--title", "a\nb"} << "control character";
        QTest::newRow("repeat alone") << QStringList{"--repeat", "daily"} << "--repeat needs --at";
        QTest::newRow("repeat with start")
            << QStringList{"--start", "5m", "--repeat", "daily"} << "--repeat needs --at";
        QTest::newRow("unknown repeat")
            << QStringList{"--at", "09:15", "--repeat", "hourly"} << "daily, weekdays, weekly or monthly";
        QTest::newRow("every alone") << QStringList{"--every", "45m"} << "--every needs --start or --at";
        QTest::newRow("every and repeat")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--every", "1h"} << "cannot be combined";
        // 1000 × 60 + 1 = 60001 minutes, which is no multiple of 60 and so can't be written as an
        // hourly rule instead.
        QTest::newRow("every of too many minutes")
            << QStringList{"--start", "5m", "--every", "1000h1m"} << "must be whole hours";
        // 90 seconds is a minute and a half, and the smallest step a rule from --every can have is
        // a minute.
        QTest::newRow("every in seconds")
            << QStringList{"--start", "5m", "--every", "90s"} << "whole minutes";
        QTest::newRow("every not a duration")
            << QStringList{"--start", "5m", "--every", "often"} << "not a duration";
        QTest::newRow("count alone") << QStringList{"--at", "09:15", "--count", "3"}
                                     << "--count needs --repeat or --every";
        QTest::newRow("count zero") << QStringList{"--at", "09:15", "--repeat", "daily", "--count", "0"}
                                    << "from 1 to";
        QTest::newRow("count signed")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--count", "+3"} << "from 1 to";
        QTest::newRow("count and until")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--count", "3", "--until", "2099-01-01"}
            << "cannot be combined";
        // The form is right but February has no 30th, so the date must be checked against the
        // calendar as well.
        QTest::newRow("until not a date")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--until", "2099-02-30"} << "YYYY-MM-DD";
        QTest::newRow("until in another form")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--until", "1.1.2099"} << "YYYY-MM-DD";
        // Words made only of spaces count as none.
        QTest::newRow("new without words") << QStringList{"--new", "  "} << "--new needs words";
        QTest::newRow("new with a line break") << QStringList{"--new", "tea\n4m"} << "control character";
        QTest::newRow("new too long") << QStringList{"--new", QString(1001, u'a')} << "longer than 1000";
        QTest::newRow("new and start")
            << QStringList{"--new", "tea 4m", "--start", "5m"} << "cannot be combined";
        QTest::newRow("new with title") << QStringList{"--new", "4m", "--title", "Tea"} << "--title needs";
        QTest::newRow("new with repeat")
            << QStringList{"--new", "tea 9:15", "--repeat", "daily"} << "--repeat needs";
        // The end date is measured against the current day, which is why the other rows use dates
        // in 2099.
        QTest::newRow("until passed")
            << QStringList{"--at", "09:15", "--repeat", "daily", "--until", "2001-01-01"} << "has passed";
    }

    // Rules are compared as exact text, so the order of their parts and the leaving out of an
    // interval of 1 are fixed here.
    void repeatingLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("rule");
        QTest::newRow("weekdays") << QStringList{"--at",     "09:15",   "--repeat",
                                                 "weekdays", "--title", "Standup"}
                                  << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        QTest::newRow("daily") << QStringList{"--at", "09:15", "--repeat", "daily"} << "FREQ=DAILY";
        QTest::newRow("weekly") << QStringList{"--at", "09:15", "--repeat=weekly"} << "FREQ=WEEKLY";
        QTest::newRow("monthly, 3 times")
            << QStringList{"--at", "09:15", "--repeat", "monthly", "--count", "3"} << "FREQ=MONTHLY;COUNT=3";
        QTest::newRow("every 45 minutes")
            << QStringList{"--start", "45m", "--every", "45m"} << "FREQ=MINUTELY;INTERVAL=45";
        // 60 + 30 = 90 minutes isn't a whole number of hours, so the rule stays in minutes.
        QTest::newRow("every 90 minutes")
            << QStringList{"--start", "5m", "--every", "1h30m"} << "FREQ=MINUTELY;INTERVAL=90";
        // 120 minutes divide evenly by 60, so the rule is written in hours.
        QTest::newRow("every 2 hours from a time")
            << QStringList{"--at", "08:00", "--every", "2h"} << "FREQ=HOURLY;INTERVAL=2";
        // A bare 60 is minutes, which makes one hour; the interval of 1 is left out of the text.
        QTest::newRow("every hour") << QStringList{"--start", "1h", "--every", "60"} << "FREQ=HOURLY";
        QTest::newRow("every year, in hours")
            << QStringList{"--start", "1h", "--every", "8760h"} << "FREQ=HOURLY;INTERVAL=8760";
    }
    void repeatingLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, rule);
        const CommandLineParse parse = parseCommandLine(arguments);
        QVERIFY2(parse.commandLine, qPrintable(parse.error));
        QCOMPARE(parse.commandLine->repeat, rule);
    }

    // Reads the rule back through RepeatRule instead of comparing its text, so what counts is that
    // the last day is the one typed.
    void untilIsTheEndOfThatLocalDay()
    {
        const CommandLineParse parse =
            parseCommandLine({"--at", "09:15", "--repeat", "daily", "--until", "2099-06-30"});
        QVERIFY2(parse.commandLine, qPrintable(parse.error));
        const std::optional<RepeatRule> rule = RepeatRule::parse(*parse.commandLine->repeat);
        QVERIFY(rule);
        QCOMPARE(rule->until(), QDate(2099, 6, 30));
        QCOMPARE(rule->kind(), RepeatRule::Kind::Daily);
    }
    void badLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const CommandLineParse parse = parseCommandLine(arguments);
        QVERIFY(!parse.commandLine.has_value());
        QVERIFY2(parse.error.contains(says), qPrintable(parse.error));
        // The message has to fit on a single line whatever the bad argument was, including the
        // rows with a line break in the value.
        QVERIFY2(!parse.error.contains('\n'), "the message is one line");
    }

    void helpNamesEveryOption()
    {
        const QString help = commandLineHelp("brisvale-reminder");
        for (const char* option : {"--start DURATION", "--at HH:MM", "--title TEXT", "--repeat RULE",
                                   "--every DURATION", "--count N", "--until YYYY-MM-DD", "--list", "--json",
                                   "--panel", "--quit", "--help", "--version"})
            QVERIFY2(help.contains(option), option);
        // The version macro is joined to the text at compile time, so the build must define it as
        // a string literal.
        QVERIFY(commandLineVersion().startsWith("Brisvale Reminder " BRISVALE_VERSION));
    }

    // Adding a timer or opening the panel needs an app, so those start one; listing and quitting
    // don't.
    void whichCommandsStartTheApp()
    {
        QVERIFY(parseCommandLine({"--start", "5m"}).commandLine->startsInstance());
        QVERIFY(parseCommandLine({"--panel"}).commandLine->startsInstance());
        QVERIFY(!parseCommandLine({"--list"}).commandLine->startsInstance());
        QVERIFY(!parseCommandLine({"--quit"}).commandLine->startsInstance());
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
