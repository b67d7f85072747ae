// A list of 5,000 to-dos on Radicale, for the whole app: how long the first sync takes through
// --add-account, how soon after start --list answers, and, once the app's own round is done, its
// resident memory against the same app with an empty list, its CPU time and its inotify watches;
// then the same first sync done by the running app, with the CPU time it takes there.
// Usage: bench_largelist [items]; options starting with -- are ignored, so it runs beside the
// Google Benchmark programs.

#include "keyringdaemon.h"
#include "notificationdaemonmock.h"
#include "radicaleserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// These two are used three times and must agree: registering the account with the server, making
// the calendar, and signing in through --add-account.
const QString user = QStringLiteral("bench");
const QString password = QStringLiteral("bench-password");

QByteArray todoText(int i)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Phone//EN\r\nBEGIN:VTODO\r\nUID:bench-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Errand number " +
           QByteArray::number(i) +
           "\r\nDESCRIPTION:Made on a phone, with a note of a line or two as people write them.\r\n"
           "DUE:20261201T100000Z\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

struct Measured
{
    double firstSyncSeconds = 0;
    double listAnsweredMs = -1;
    double rssAtListMb = 0;
    double rssMb = 0;
    // Stays 0 when the running app does the sync; the CPU time is then read from cpuSeconds.
    double firstSyncCpuSeconds = 0;
    double cpuSeconds = 0;
    int watches = 0;
    // Counts the list folders below the app's reminders folder, not the .ics files in them.
    int files = 0;
};

// One home with one account on one list of items to-dos, and the app run in it.
class Run
{
public:
    // inApp: the running app does the first sync, not the command.
    Run(RadicaleServer& server, PrivateSessionBus& bus, int items, const QString& list, bool inApp = false)
        : m_server(server), m_bus(bus), m_items(items), m_list(list), m_inApp(inApp)
    {
        QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
        // The server's own certificate, trusted as a user trusts a private server's.
        QDir(m_home.path()).mkpath(QStringLiteral("config/brisvale-reminder"));
        // QFile::copy makes no folders, so the config folder has to exist by now.
        QFile::copy(server.certificatePath(),
                    m_home.filePath(QStringLiteral("config/brisvale-reminder/caldav-certificates.pem")));
    }

    // Prepares the list on the server, times the first sync in one of the two modes, then reads
    // the app's figures from /proc while it still runs. On false, error() holds the reason and out
    // may be partly filled.
    bool measure(Measured& out)
    {
        // The first part of the path is the user's name, written out here, so it has to change
        // together with the constant: the list "full" becomes /bench/full/.
        const QString path = QStringLiteral("/bench/%1/").arg(m_list);
        if (!m_server.makeCalendar(path, m_list, {QStringLiteral("VTODO")}, user, password))
            return fail(QStringLiteral("MKCALENDAR failed"));
        // The items go straight into the collection's folder as files, not one by one through
        // requests, and the server is down while they appear. Each file is closed at the end of
        // its pass, so all are flushed before the server starts again.
        m_server.stop();
        for (int i = 0; i < m_items; ++i) {
            QFile file(m_server.collectionFolder(path) + QStringLiteral("bench-%1.ics").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(todoText(i)) < 0)
                return fail(QStringLiteral("cannot write the server's items"));
        }
        if (!m_server.start())
            return fail(m_server.errorString());

        // Started only once the server is up again, so that making the items is not counted.
        QElapsedTimer clock;
        clock.start();
        QProcess app;
        app.setProcessEnvironment(environment());
        if (m_inApp) {
            // The app runs first; the command hands it the first sync, and --sync-now waits for it.
            if (!startApp(app, out))
                return false;
            clock.restart();
        }
        // The system's total covers every child already waited for, including those of earlier
        // runs, so only the difference belongs to this command: 12.0 s before and 15.5 s after
        // make 3.5 s.
        const double childCpuBefore = childrenCpuSeconds();
        QProcess add;
        add.setProcessEnvironment(environment());
        add.start(QStringLiteral(BRISVALE_APP_BINARY),
                  {QStringLiteral("--add-account"), m_server.root().toString(), QStringLiteral("--user"),
                   user, QStringLiteral("--list"), m_list});
        // The command takes the password from standard input. QProcess holds it until
        // waitForFinished passes it on, and closing the channel then gives the command its end of
        // input.
        add.write(password.toUtf8() + '\n');
        add.closeWriteChannel();
        if (!add.waitForFinished(600000) || add.exitCode() != 0)
            return fail(QString::fromUtf8(add.readAllStandardError()));
        if (!m_inApp) {
            // Read before the app starts, so neither the time nor the CPU figure includes the app;
            // waitForFinished has already collected the command, which its CPU time needs in order
            // to show up in the total.
            out.firstSyncSeconds = clock.nsecsElapsed() / 1e9;
            out.firstSyncCpuSeconds = childrenCpuSeconds() - childCpuBefore;
            clock.restart();
            if (!startApp(app, out))
                return false;
        }
        // A round of its own, asked for and waited on: the app has read and synced everything.
        if (command({QStringLiteral("--sync-now")}) != 0)
            return fail(QStringLiteral("--sync-now failed"));
        // Here the clock has run since the app first answered, so the figure holds both the
        // command's handing over and the round that --sync-now waited for.
        if (m_inApp)
            out.firstSyncSeconds = clock.nsecsElapsed() / 1e9;
        const qint64 pid = app.processId();

        // The kernel gives VmRSS in kB, so 51200 becomes 50.0 MB. This and the readings below must
        // come before terminate(), as the /proc entries go with the process.
        out.rssMb = statusField(pid, "VmRSS:") / 1024.0;
        out.cpuSeconds = cpuSeconds(pid);
        out.watches = inotifyWatches(pid);
        out.files = static_cast<int>(QDir(m_home.filePath(QStringLiteral("data/brisvale-reminder/reminders")))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                         .size());
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
        return true;
    }

    QString error() const { return m_error; }

private:
    // Starts the app and asks for its list until a command exits with 0. Each try is a whole
    // process of the same binary, so the time measured includes that process's own start and the
    // 10 ms pauses between tries.
    bool startApp(QProcess& app, Measured& out)
    {
        QElapsedTimer clock;
        clock.start();
        app.start(QStringLiteral(BRISVALE_APP_BINARY), {});
        if (!app.waitForStarted())
            return fail(app.errorString());
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && command({QStringLiteral("--list")}) != 0)
            QThread::msleep(10);
        out.listAnsweredMs = clock.nsecsElapsed() / 1e6;
        out.rssAtListMb = statusField(app.processId(), "VmRSS:") / 1024.0;
        return true;
    }

    // Returns false in every case, so a caller can record the reason and leave in one statement.
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    // Shared by the app and the commands: the same home, runtime folder and bus let them find each
    // other, and keep the run away from the settings and data of whoever starts it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "https_proxy"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    // Gives the exit code, or -1 after a crash or two minutes without an end. The second wait
    // collects the killed process before its QProcess is destroyed.
    int command(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(BRISVALE_APP_BINARY), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The field is passed with its colon. From "VmRSS:   51200 kB" the name is cut, the rest
    // trimmed, and the part before the space gives 51200. A process that is gone or a field that
    // is absent gives 0.
    static qint64 statusField(qint64 pid, const char* field)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    // Of the children waited for so far: the command just run, as the server still runs.
    static double childrenCpuSeconds()
    {
        rusage usage = {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        // User and system time together: 2 s 700000 µs and 1 s 500000 µs make 3 + 1.2 = 4.2 s.
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    static double cpuSeconds(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // The fields after the command's name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The split list begins at the state, the third field of the file, so 11 and 12 are fields
        // 14 and 15, user and system time in clock ticks. At 100 ticks a second, 250 and 50 make
        // 3.0 s.
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
    }

    static int inotifyWatches(qint64 pid)
    {
        int watches = 0;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        // The links of inotify descriptors point to no real path; QDir::System keeps such links in
        // the listing.
        for (const QString& fd :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // Qt turns a relative link target into an absolute path, such as
            // /proc/42/fd/anon_inode:inotify, so only the end can be compared.
            if (!QFile::symLinkTarget(descriptors.filePath(fd)).endsWith(QLatin1String("anon_inode:inotify")))
                continue;
            // The entry of the same number in fdinfo has one "inotify wd:" line for each watch, so
            // counting them gives this descriptor's share.
            QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
            if (info.open(QIODevice::ReadOnly))
                watches += static_cast<int>(info.readAll().count("inotify wd:"));
        }
        return watches;
    }

    // The server and the bus are borrowed and must outlive the run.
    RadicaleServer& m_server;
    PrivateSessionBus& m_bus;
    int m_items;
    QString m_list;
    bool m_inApp;
    // A new folder for each run, removed with it, so no run finds the account or the reminders of
    // another.
    QTemporaryDir m_home;
    QString m_error;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int items = 5000;
    // The last argument without a leading dash wins, and one that is not a number gives 0 items.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            items = QByteArray(argv[i]).toInt();
    // Cleared before anything starts, so that requests to the local server do not go through a
    // proxy, neither from here nor from the processes that inherit this environment.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);
    RadicaleServer server;
    server.addUser(user, password);
    if (!server.start()) {
        std::fprintf(stderr, "radicale: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    KeyringDaemon keyring;
    if (!keyring.start()) {
        std::fprintf(stderr, "keyring: %s\n", qPrintable(keyring.errorString()));
        return 1;
    }
    // Placed on the keyring's private bus, the one the app is given, so the keyring has to be
    // started first.
    NotificationDaemonMock notifications(keyring.bus());
    if (!notifications.start()) {
        std::fprintf(stderr, "notifications: %s\n", qPrintable(notifications.errorString()));
        return 1;
    }

    Measured empty;
    Measured full;
    // The baseline for the figures below. All three runs share one server, so each has a list name
    // of its own.
    Run emptyRun(server, keyring.bus(), 0, QStringLiteral("empty"));
    if (!emptyRun.measure(empty)) {
        std::fprintf(stderr, "empty list: %s\n", qPrintable(emptyRun.error()));
        return 1;
    }
    Run fullRun(server, keyring.bus(), items, QStringLiteral("full"));
    if (!fullRun.measure(full)) {
        std::fprintf(stderr, "%d items: %s\n", items, qPrintable(fullRun.error()));
        return 1;
    }
    Measured inApp;
    Run inAppRun(server, keyring.bus(), items, QStringLiteral("inapp"), true);
    if (!inAppRun.measure(inApp)) {
        std::fprintf(stderr, "%d items, synced by the app: %s\n", items, qPrintable(inAppRun.error()));
        return 1;
    }
    // What the items themselves cost: 48 MB full against 36 MB empty makes 12 MB added.
    const double added = full.rssMb - empty.rssMb;
    std::printf("first sync of %d to-dos via --add-account: %.1f s, %.1f s of it CPU in the command\n", items,
                full.firstSyncSeconds, full.firstSyncCpuSeconds);
    // Going over a budget only adds words to the line; the exit status stays 0.
    std::printf("--list answered %.0f ms after start (empty list: %.0f ms)%s\n", full.listAnsweredMs,
                empty.listAnsweredMs, full.listAnsweredMs <= 1000 ? "" : "  OVER the 1 s budget");
    std::printf("resident memory when --list answered: %.1f MB (empty list: %.1f MB)\n", full.rssAtListMb,
                empty.rssAtListMb);
    std::printf("resident memory after its own round: %.1f MB (empty list: %.1f MB), %.1f MB added%s\n",
                full.rssMb, empty.rssMb, added, added <= 20 ? "" : "  OVER the 20 MB budget");
    std::printf("CPU time of the app until then: %.2f s (empty list: %.2f s)\n", full.cpuSeconds,
                empty.cpuSeconds);
    std::printf("inotify watches: %d for %d list folder(s) and the root\n", full.watches, full.files);
    // The CPU figure counts from the app's start, so it includes starting up and answering --list
    // before the sync.
    std::printf(
        "first sync done by the running app: %.1f s, %.2f s of CPU in the app, %.1f MB resident after\n",
        inApp.firstSyncSeconds, inApp.cpuSeconds, inApp.rssMb);
    return 0;
}
