// Start-up to the bell shown, for the whole process: from fork to the bell's window embedded in
// the tray and viewable, on Xvfb with trayer. Also the resident memory once it is shown, with the
// panel opened by a click on the bell, after a second click closed it and once the closed panel
// gave its fonts back, for an empty list and for a day's list of reminders. Usage: bench_startup [APP
// [runs]]; options starting with -- are ignored, so it runs beside the Google Benchmark programs.

#include "plistdefaults.h"
#include "store/entrylistcodec.h"
#include "store/preferences.h"
#include "virtualdisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// The bell: a viewable window named after the app whose parent is not the root (the tray holds it).
bool findBell(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, xcb_atom_t utf8,
              xcb_atom_t netName, QRect* where)
{
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return false;
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const xcb_window_t child = children[i];
        if (window != root) {
            auto* name =
                xcb_get_property_reply(c, xcb_get_property(c, 0, child, netName, utf8, 0, 64), nullptr);
            const QByteArray text = name ? QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                                      xcb_get_property_value_length(name))
                                         : QByteArray();
            std::free(name);
            if (text.startsWith("Brisvale Reminder")) {
                auto* attributes =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
                found = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (found && where) {
                    auto* translated = xcb_translate_coordinates_reply(
                        c, xcb_translate_coordinates(c, child, root, 0, 0), nullptr);
                    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr);
                    if (translated && geometry)
                        *where =
                            QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
                    std::free(translated);
                    std::free(geometry);
                }
                continue;
            }
        }
        found = findBell(c, child, root, utf8, netName, where);
    }
    std::free(tree);
    return found;
}

long residentKiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

pid_t launch(const QByteArray& app, const QByteArray& display, const QByteArray& home)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").constData(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.constData(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::execl(app.constData(), app.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void finish(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// What a day of use leaves: three timers counting down (so the tray shows a countdown), one expired.
void writeDaysList(const QString& home)
{
    const Moment now = Moment::fromDateTime(QDateTime::currentDateTimeUtc());
    auto entry = [now](const QString& title, double duration, double dueIn, bool completed) {
        return Entry{QUuid::createUuid(), title, duration, now + dueIn, completed, std::nullopt};
    };
    const EntryList entries = {entry(QStringLiteral("Tea"), 300, 240, false),
                               entry(QStringLiteral("Call the garage"), 3600, 3000, false),
                               entry(QString(), 900, 800, false),
                               entry(QStringLiteral("Laundry"), 1800, -600, true)};
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    PlistDefaults(PlistDefaults::defaultPath())
        .setObject(PreferenceKeys::entries, EntryListCodec::encode(entries));
    qunsetenv("XDG_CONFIG_HOME");
}

struct Footprint
{
    double shown = -1;
    double open = -1;
    double closed = -1;
    double released = -1;
};

// Resident memory of a started app with the bell shown, with the panel opened by a click on the
// bell, after a second click closed it, and half a minute later when the fonts went.
Footprint measureFootprint(VirtualDisplay& display, const QByteArray& app, xcb_connection_t* c, bool daysList)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QTemporaryDir home;
    if (daysList)
        writeDaysList(home.path());
    const pid_t pid = launch(app, display.name().toLocal8Bit(), home.path().toLocal8Bit());
    QRect bell;
    QElapsedTimer timer;
    timer.start();
    while (!findBell(c, root, root, atom(c, "UTF8_STRING"), atom(c, "_NET_WM_NAME"), &bell) &&
           timer.elapsed() < 10000)
        QThread::msleep(1);
    Footprint result;
    QThread::msleep(1000);
    result.shown = static_cast<double>(residentKiB(pid)) / 1024.0;
    const QString x = QString::number(bell.center().x());
    const QString y = QString::number(bell.center().y());
    const QStringList click = {QStringLiteral("xdotool"), QStringLiteral("mousemove"), x, y,
                               QStringLiteral("click"),   QStringLiteral("1")};
    display.run(click);
    QThread::msleep(1500);
    result.open = static_cast<double>(residentKiB(pid)) / 1024.0;
    display.run(click);
    QThread::msleep(1500);
    result.closed = static_cast<double>(residentKiB(pid)) / 1024.0;
    // A closed panel gives its fonts back after half a minute.
    QThread::sleep(30);
    result.released = static_cast<double>(residentKiB(pid)) / 1024.0;
    finish(pid);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        if (!QByteArray(argv[i]).startsWith("--"))
            arguments.emplace_back(argv[i]);
    }
    const QByteArray app = arguments.size() > 0 ? arguments[0] : QByteArray(BRISVALE_APP_BINARY);
    const int runs = arguments.size() > 1 ? arguments[1].toInt() : 11;
    std::printf("app: %s\n", app.constData());

    qunsetenv("DISPLAY");
    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.compositor = false;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    const QByteArray name = display.name().toLocal8Bit();
    xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = launch(app, name, home.path().toLocal8Bit());
        QRect bell;
        bool shown = false;
        while (!shown && timer.elapsed() < 10000) {
            shown = findBell(c, root, root, utf8, netName, &bell);
            if (!shown)
                QThread::usleep(500);
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!shown) {
            std::fprintf(stderr, "run %d: the bell did not appear\n", run);
            finish(pid);
            return 1;
        }
        times.push_back(ms);
        std::printf("run %2d: bell shown after %.1f ms\n", run, ms);
        finish(pid);
    }
    const Footprint empty = measureFootprint(display, app, c, false);
    const Footprint day = measureFootprint(display, app, c, true);
    xcb_disconnect(c);

    // The first start reads everything from disk; the others are warm.
    std::vector<double> warm(times.begin() + 1, times.end());
    std::sort(warm.begin(), warm.end());
    if (!warm.empty())
        std::printf(
            "start-up to bell shown: first %.1f ms, warm median %.1f ms (min %.1f, max %.1f, %zu runs)\n",
            times.front(), warm[warm.size() / 2], warm.front(), warm.back(), warm.size());
    for (const auto& [label, footprint] : {std::pair{"an empty list", empty}, std::pair{"a day's list", day}})
        std::printf("resident memory, %s: %.1f MB with the bell shown, %.1f MB with the panel open, %.1f MB "
                    "after it closed, %.1f MB half a minute later\n",
                    label, footprint.shown, footprint.open, footprint.closed, footprint.released);
    return 0;
}
