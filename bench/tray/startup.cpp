// The whole process, side by side with a peer tray timer (KTeaTime when installed), on Xvfb with
// trayer and a private session bus, one timer counting in each: from fork to the tray icon
// embedded and viewable, and the resident memory three seconds later, the two started in turn.
// Then, for the app alone: the time from a click on the bell to the panel's first frame (its
// first opening, one soon after, and one a minute after closing, once the panel let its engine
// go) and the resident memory with the panel open and a minute after it closed.
// Usage: bench_startup [APP [runs]] [--vs PEER]; other options starting with -- are ignored, so
// it runs beside the Google Benchmark programs.

#include "plistdefaults.h"
#include "privatesessionbus.h"
#include "store/entrylistcodec.h"
#include "store/preferences.h"
#include "virtualdisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The second argument 0 asks the server to create the atom if no client has named it yet, so
// XCB_NONE comes back only when the request itself got no reply.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // Sending and waiting are nested in one call here and in the helpers below, so each query is a
    // blocking round trip. The reply is allocated by xcb and has to be released with free, also on
    // the paths that find nothing.
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// What the window queries need, filled in once by main and passed around as const. It doesn't own
// the connection: main opens it and disconnects it.
struct Screen
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t netName = XCB_NONE;
};

QByteArray windowName(const Screen& s, xcb_window_t window)
{
    // The length 64 counts 32-bit units, so at most 256 bytes of the name are fetched, enough for
    // the prefixes compared here. A window without the property gives zero bytes and one that is
    // already gone gives no reply; both end as an empty name, which matches no prefix in use.
    auto* name =
        xcb_get_property_reply(s.c, xcb_get_property(s.c, 0, window, s.netName, s.utf8, 0, 64), nullptr);
    const QByteArray text = name ? QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                              xcb_get_property_value_length(name))
                                 : QByteArray();
    std::free(name);
    return text;
}

bool viewable(const Screen& s, xcb_window_t window)
{
    // The server calls a window viewable only when it and all its ancestors are mapped, so an icon
    // inside a tray that is not mapped itself does not count yet. A window destroyed in the
    // meantime has no reply and counts as not viewable.
    auto* attributes = xcb_get_window_attributes_reply(s.c, xcb_get_window_attributes(s.c, window), nullptr);
    const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return result;
}

QRect rootGeometry(const Screen& s, xcb_window_t window)
{
    // The window's own corner (0, 0) is translated to root coordinates, since the position in the
    // geometry reply is relative to the parent. Only width and height are taken from that reply.
    auto* translated =
        xcb_translate_coordinates_reply(s.c, xcb_translate_coordinates(s.c, window, s.root, 0, 0), nullptr);
    auto* geometry = xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, window), nullptr);
    // Stays a null rectangle, with width 0, when the window vanished between the two requests.
    QRect result;
    if (translated && geometry)
        result = QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
    std::free(translated);
    std::free(geometry);
    return result;
}

// A tray icon: a viewable window whose name starts with name and whose parent is not the root
// (the tray holds it).
bool findTrayIcon(const Screen& s, xcb_window_t window, const QByteArray& name, QRect* where)
{
    // Depth-first walk from the given window; the first call gets the root. Windows come and go
    // while it runs, so a missing reply just means nothing was found in this branch, and the
    // caller's polling tries again.
    auto* tree = xcb_query_tree_reply(s.c, xcb_query_tree(s.c, window), nullptr);
    if (!tree)
        return false;
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const xcb_window_t child = children[i];
        // Children of the root are not compared by name but are still searched, so a top-level
        // window of the app with the same name isn't taken for the icon.
        if (window != s.root && windowName(s, child).startsWith(name)) {
            // A matching window that is not viewable yet leaves found false, and the search goes
            // on with its siblings.
            found = viewable(s, child);
            if (found && where)
                *where = rootGeometry(s, child);
            continue;
        }
        found = findTrayIcon(s, child, name, where);
    }
    // The children array lies inside this reply, so it can be freed only after the loop.
    std::free(tree);
    return found;
}

// The panel: a viewable top-level window of the app, larger than an icon, that has drawn (its
// middle is no longer the black of an unpainted window).
bool panelDrawn(const Screen& s)
{
    // Only direct children of the root are looked at, which leaves out the icon, since that sits
    // inside the tray's window.
    auto* tree = xcb_query_tree_reply(s.c, xcb_query_tree(s.c, s.root), nullptr);
    if (!tree)
        return false;
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool drawn = false;
    for (int i = 0; i < n && !drawn; ++i) {
        if (!windowName(s, children[i]).startsWith("Brisvale Reminder") || !viewable(s, children[i]))
            continue;
        const QRect frame = rootGeometry(s, children[i]);
        // This also drops a window that vanished after the name check: its rectangle is null and
        // its width 0.
        if (frame.width() < 100)
            continue;
        // One pixel is read from the root at the panel's centre in root coordinates, so it is what
        // the screen shows there and not what the panel's window may hold out of sight.
        auto* image = xcb_get_image_reply(s.c,
                                          xcb_get_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root,
                                                        static_cast<int16_t>(frame.center().x()),
                                                        static_cast<int16_t>(frame.center().y()), 1, 1, ~0u),
                                          nullptr);
        if (image) {
            const uint8_t* pixel = xcb_get_image_data(image);
            // The length is checked before the bytes are touched. The first three are the colour
            // channels of a 32-bit pixel, and a fourth byte is left out because padding or alpha
            // says nothing about drawing: 0, 0, 0 is still unpainted, 0, 0, 30 counts as drawn.
            drawn = xcb_get_image_data_length(image) >= 3 && (pixel[0] | pixel[1] | pixel[2]) != 0;
        }
        std::free(image);
    }
    std::free(tree);
    return drawn;
}

// The kernel gives the figure in kB: a line "VmRSS: 51200 kB" is cut after the colon, trimmed and
// split, and 51200 / 1024 gives 50.0. The result is -1 when the process is gone, and also when it
// has exited but not been waited for, as its status then has no such line.
double residentMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return static_cast<double>(line.mid(6).trimmed().split(' ').value(0).toLong()) / 1024.0;
    }
    return -1;
}

// Forks and returns the child's pid at once, without waiting for the program to run. The
// environment is changed only in the child, where every directory lies under home, so processes
// with different homes share no settings or cache. A program that can't be executed ends with 127,
// which the caller notices only as an icon that never comes. Each pid has to go to finish, which
// also reaps it.
pid_t launch(const QList<QByteArray>& command, const QByteArray& display, const QByteArray& bus,
             const QByteArray& home)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.constData(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
        ::setenv("HOME", home.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").constData(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.constData(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // The child's output is dropped so that it doesn't mix with the report this program
        // prints.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The pointers refer to the byte arrays in command, which stay alive in the child until
        // exec replaces it. execvp needs the closing null pointer, and it searches PATH when the
        // name has no slash.
        std::vector<char*> argv;
        for (const QByteArray& word : command)
            argv.push_back(const_cast<char*>(word.constData()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void finish(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// One timer due in two hours, as the app stores it.
void writeOneTimer(const QString& home)
{
    const Moment now = Moment::fromDateTime(QDateTime::currentDateTimeUtc());
    Entry tea;
    tea.id = QUuid::createUuid();
    tea.title = QStringLiteral("Tea");
    tea.duration = 7200;
    // The due time and the duration agree, so the timer has its full two hours left and can't run
    // out during a measurement.
    tea.due = now + 7200;
    const EntryList entries = {tea};
    // The default path is worked out from the environment, so the variable points into home while
    // the file is written. launch gives the child the same directory, home + "/config", and that
    // is how the app finds this entry.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    PlistDefaults(PlistDefaults::defaultPath())
        .setObject(PreferenceKeys::entries, EntryListCodec::encode(entries));
    qunsetenv("XDG_CONFIG_HOME");
}

// The vector is taken by value, so sorting leaves the caller's order alone. With an even count the
// upper of the two middle values is returned: 10, 20, 30, 40 gives index 2, which is 30. An empty
// list gives -1.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Run
{
    // Set even when the icon did not come, because the process still has to be ended.
    pid_t pid = -1;
    double ms = -1; // to the icon, -1 when it did not come
    QRect icon;
};

Run startUntilIcon(const Screen& s, const QList<QByteArray>& command, const QByteArray& iconName,
                   const QByteArray& display, const QByteArray& bus, const QString& home)
{
    Run run;
    // The clock starts before the fork, so process creation, exec and library loading are all part
    // of the figure.
    QElapsedTimer timer;
    timer.start();
    run.pid = launch(command, display, bus, home.toLocal8Bit());
    // Gives up after ten seconds and leaves ms at -1. The pause of half a millisecond plus one
    // walk of the window tree limits how finely the time can be resolved.
    while (timer.elapsed() < 10000) {
        if (findTrayIcon(s, s.root, iconName, &run.icon)) {
            run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    return run;
}

// From a click on the bell to the panel's first frame, in ms; -1 when it did not come.
double clickUntilPanel(VirtualDisplay& display, const Screen& s, const QRect& bell)
{
    // The clock starts before xdotool is launched, so its own start-up is in the figure, equally
    // for first, warm and cold openings. The panel has to be closed beforehand, or the first check
    // would find the old one.
    QElapsedTimer timer;
    timer.start();
    display.run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(bell.center().x()),
                 QString::number(bell.center().y()), QStringLiteral("click"), QStringLiteral("1")});
    while (timer.elapsed() < 5000) {
        if (panelDrawn(s))
            return static_cast<double>(timer.nsecsElapsed()) / 1e6;
        QThread::usleep(500);
    }
    return -1;
}

// The same click without a measurement; main uses it to close the open panel.
void click(VirtualDisplay& display, const QRect& bell)
{
    display.run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(bell.center().x()),
                 QString::number(bell.center().y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The first row holds times in ms, the second resident memory in MB; -1 means not measured.
struct PanelRound
{
    double firstOpen = -1, warmOpen = -1, coldOpen = -1;
    double shown = -1, open = -1, closedMinute = -1;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<QByteArray> arguments;
    QByteArray peer;
    for (int i = 1; i < argc; ++i) {
        // --vs takes the next word as its value. Standing last, with nothing after it, it falls
        // through and is ignored like other options.
        if (QByteArray(argv[i]) == "--vs" && i + 1 < argc)
            peer = argv[++i];
        else if (!QByteArray(argv[i]).startsWith("--"))
            arguments.emplace_back(argv[i]);
    }
    const QByteArray app = arguments.size() > 0 ? arguments[0] : QByteArray(BRISVALE_APP_BINARY);
    const int runs = arguments.size() > 1 ? arguments[1].toInt() : 7;
    // When no peer is given or found the name stays empty, and the steps for the peer are skipped
    // further down.
    if (peer.isEmpty())
        peer = QStandardPaths::findExecutable(QStringLiteral("kteatime")).toLocal8Bit();
    std::printf("app: %s\npeer: %s\n", app.constData(),
                peer.isEmpty() ? "none (install kteatime)" : peer.constData());

    qunsetenv("DISPLAY");
    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.compositor = false;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    PrivateSessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "cannot start the session bus: %s\n", qPrintable(bus.errorString()));
        return 1;
    }
    const QByteArray name = display.name().toLocal8Bit();
    const QByteArray busAddress = bus.address().toLocal8Bit();
    Screen s;
    // The name is passed explicitly, as DISPLAY was removed from this process's environment above.
    s.c = xcb_connect(name.constData(), nullptr);
    s.root = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data->root;
    s.utf8 = atom(s.c, "UTF8_STRING");
    s.netName = atom(s.c, "_NET_WM_NAME");

    // In turn, one timer counting in each: the app from its stored list, the peer from its
    // command line.
    std::vector<double> ourStart, peerStart, ourMemory, peerMemory, ratios;
    for (int run = 0; run < runs; ++run) {
        // Each run gets a new home, deleted at the end of the loop body, after the process using
        // it has ended, so no run starts with files left by an earlier one.
        QTemporaryDir ourHome;
        writeOneTimer(ourHome.path());
        Run ours = startUntilIcon(s, {app}, "Brisvale Reminder", name, busAddress, ourHome.path());
        // Memory is read after a fixed wait, so both programs are compared at the same age, and
        // before finish, since afterwards there is no process to read.
        QThread::sleep(3);
        const double ourMB = residentMB(ours.pid);
        // Ended before the peer starts, so the two never compete for the processor, and before the
        // check below, so a failed run leaves no process behind.
        finish(ours.pid);
        if (ours.ms < 0) {
            std::fprintf(stderr, "run %d: the bell did not appear\n", run);
            return 1;
        }
        std::printf("run %2d: app  bell shown after %6.1f ms, %5.1f MB", run, ours.ms, ourMB);
        if (run > 0) { // the first start reads everything from disk
            ourStart.push_back(ours.ms);
            ourMemory.push_back(ourMB);
        }
        if (!peer.isEmpty()) {
            QTemporaryDir peerHome;
            Run theirs = startUntilIcon(s, {peer, "--time", "7200", "--name", "Tea"}, "KTeaTime", name,
                                        busAddress, peerHome.path());
            QThread::sleep(3);
            const double peerMB = residentMB(theirs.pid);
            finish(theirs.pid);
            std::printf("; peer icon shown after %6.1f ms, %5.1f MB", theirs.ms, peerMB);
            // Run 0 is left out for the peer too, and a peer icon that did not come doesn't stop
            // the benchmark, only this sample.
            if (run > 0 && theirs.ms > 0) {
                peerStart.push_back(theirs.ms);
                peerMemory.push_back(peerMB);
                // The ratio is taken within one run, so both starts saw the machine in a similar
                // state: 120 ms against 160 ms gives 0.75. The median of these ratios need not
                // equal the ratio of the two medians.
                ratios.push_back(ours.ms / theirs.ms);
            }
        }
        std::printf("\n");
    }

    // The panel, with one timer counting: its first opening, one soon after, and one a minute
    // after it closed, once its engine went.
    std::vector<PanelRound> rounds;
    // Each round starts a new process, because a process has only one first opening.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir home;
        writeOneTimer(home.path());
        Run ours = startUntilIcon(s, {app}, "Brisvale Reminder", name, busAddress, home.path());
        if (ours.ms < 0)
            return 1;
        PanelRound r;
        QThread::sleep(1);
        r.shown = residentMB(ours.pid);
        r.firstOpen = clickUntilPanel(display, s, ours.icon);
        QThread::msleep(1500);
        r.open = residentMB(ours.pid);
        // This click closes the panel, and the wait after it lets the window go away before the
        // next measurement looks for one.
        click(display, ours.icon);
        QThread::msleep(1500);
        r.warmOpen = clickUntilPanel(display, s, ours.icon);
        QThread::msleep(500);
        click(display, ours.icon);
        QThread::sleep(60);
        // Read before the click that follows, since opening the panel again would change the
        // figure.
        r.closedMinute = residentMB(ours.pid);
        r.coldOpen = clickUntilPanel(display, s, ours.icon);
        finish(ours.pid);
        std::printf(
            "panel round %d: first opening %.1f ms, soon after %.1f ms, a minute after closing %.1f ms; "
            "%.1f MB before, %.1f MB open, %.1f MB a minute after closing\n",
            round, r.firstOpen, r.warmOpen, r.coldOpen, r.shown, r.open, r.closedMinute);
        rounds.push_back(r);
    }
    xcb_disconnect(s.c);

    // Collects one field from all rounds through a member pointer and returns its median: warm
    // openings of 80, 95 and 90 ms give 90.
    auto of = [&rounds](double PanelRound::*field) {
        std::vector<double> values;
        for (const PanelRound& r : rounds)
            values.push_back(r.*field);
        return median(values);
    };
    std::printf("\nmedians of %zu warm starts, one timer counting:\n", ourStart.size());
    std::printf("  start-up to the icon shown: app %.1f ms", median(ourStart));
    // Filled together with ratios, so when one has values both do, and no -1 for a missing peer is
    // printed.
    if (!peerStart.empty())
        std::printf(", peer %.1f ms, app/peer %.2f", median(peerStart), median(ratios));
    std::printf("\n  resident memory, panel never opened: app %.1f MB", median(ourMemory));
    if (!peerMemory.empty())
        std::printf(", peer %.1f MB", median(peerMemory));
    std::printf("\nmedians of %zu rounds with the panel:\n", rounds.size());
    std::printf(
        "  click to the panel's first frame: first opening %.1f ms, soon after (warm) %.1f ms, a minute "
        "after closing (cold) %.1f ms\n",
        of(&PanelRound::firstOpen), of(&PanelRound::warmOpen), of(&PanelRound::coldOpen));
    std::printf("  resident memory: %.1f MB with the panel open, %.1f MB a minute after it closed\n",
                of(&PanelRound::open), of(&PanelRound::closedMinute));
    return 0;
}
