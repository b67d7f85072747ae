// The cost of one pull sample end to end: the duration, both texts and the rope's repaint of the
// damaged region, delivered to the X server, on a virtual screen of the size given with
// --screen=WxH; without it, once at 1920x1080 and once at 3840x2160, each in a process of its own.

#include "appassembly.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/clock.h"
#include "store/preferences.h"
#include "tray/durationcurve.h"
#include "tray/durationtexts.h"
#include "traycontroller.h"
#include "trayview/ropeoverlay.h"
#include "virtualdisplay.h"
#include "x11connection.h"

#include <QGuiApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

TrayController* theController = nullptr;
const VirtualDisplay* theDisplay = nullptr;
QSize screenSize(1920, 1080);

// One round trip: the server has taken everything sent before it.
void sync()
{
    xcb_connection_t* c = X11::connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void startPull(QPointF from, QPointF firstSample)
{
    // The button is held for real, or the pointer sampler would end the pull at once.
    theDisplay->run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(from.x()),
                     QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("mousemove"), QString::number(firstSample.x()),
                     QString::number(firstSample.y())});
    PullGesture& gesture = theController->gesture();
    gesture.beginPull(false, from);
    gesture.trackPull(false, firstSample);
    if (!QTest::qWaitFor([] { return theController->overlay() && theController->overlay()->isExposed(); },
                         5000))
        std::fprintf(stderr, "the rope's window was not shown\n");
    QTest::qWait(100);
}

void endPull()
{
    if (!theController->gesture().inProgress())
        std::fprintf(stderr, "the pull ended before the measurement did\n");
    theController->gesture().cancelPull();
    theDisplay->run({QStringLiteral("xdotool"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

// A pull going down from a bell near the right end of the bar as a hand moves: up to 600 points
// down (nine hours) and drifting 100 to the side.
void BM_PullSample(benchmark::State& state)
{
    const double x = screenSize.width() - 40;
    startPull(QPointF(x, 12), QPointF(x, 40));
    int i = 0;
    for (auto _ : state) {
        const double t = (i++ % 300) / 300.0;
        theController->gesture().trackPull(false, QPointF(x - 100 * t, 40 + 600 * t));
        sync();
    }
    endPull();
}

// The longest rope there is: from the top right corner to the bottom left, moving along the bottom.
void BM_PullSampleLongDiagonal(benchmark::State& state)
{
    const double x = screenSize.width() - 10;
    startPull(QPointF(x, 8), QPointF(20, screenSize.height() - 20));
    int i = 0;
    for (auto _ : state) {
        const double t = (i++ % 100) / 100.0;
        theController->gesture().trackPull(false, QPointF(20 + 200 * t, screenSize.height() - 20 - 30 * t));
        sync();
    }
    endPull();
}

// Only the duration and the two texts, for comparison.
void BM_DurationAndTexts(benchmark::State& state)
{
    Preferences& preferences = theController->store().preferences();
    L10n l10n(preferences);
    SystemClock clock;
    DurationTexts texts(l10n, clock);
    int i = 0;
    for (auto _ : state) {
        const double d =
            DurationCurve::pullDuration(preferences, false, QPointF(100, 40 + (i++ % 900)), QPointF(100, 10));
        benchmark::DoNotOptimize(texts.pullCaption(d));
        benchmark::DoNotOptimize(texts.pullDeadline(d));
    }
}

BENCHMARK(BM_PullSample)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_PullSampleLongDiagonal)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_DurationAndTexts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();

} // namespace

// Runs this program again for each screen size; one display per process.
int runForEachScreen(int argc, char** argv)
{
    int status = 0;
    for (const char* screen : {"--screen=1920x1080", "--screen=3840x2160"}) {
        std::vector<char*> arguments(argv, argv + argc);
        arguments.push_back(const_cast<char*>(screen));
        arguments.push_back(nullptr);
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execv("/proc/self/exe", arguments.data());
            ::_exit(127);
        }
        int result = 0;
        ::waitpid(pid, &result, 0);
        if (!WIFEXITED(result) || WEXITSTATUS(result) != 0)
            status = 1;
    }
    return status;
}

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    bool screenGiven = false;
    for (int i = 0; i < argc; ++i) {
        int w = 0;
        int h = 0;
        if (std::sscanf(argv[i], "--screen=%dx%d", &w, &h) == 2) {
            screenSize = QSize(w, h);
            screenGiven = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    if (!screenGiven)
        return runForEachScreen(argc, argv);
    int count = static_cast<int>(arguments.size());

    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.size = screenSize;
    options.tray = false;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(count, arguments.data());

    MemoryDefaults defaults;
    RecordingNotificationCenter center;
    AppAssemblyOptions appOptions;
    appOptions.defaults = &defaults;
    appOptions.center = &center;
    appOptions.reminderFolders = false;
    appOptions.calDav = false;
    appOptions.updates = false;
    appOptions.panelViews = false;
    appOptions.bellAccessibility = false;
    AppAssembly assembly(appOptions);
    theController = &assembly.controller();
    theDisplay = &display;

    std::printf("screen %dx%d, compositor running\n", screenSize.width(), screenSize.height());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
