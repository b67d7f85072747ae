#pragma once

#include "privatesessionbus.h"
#include "tray/traychoice.h"
#include "virtualdisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

class AppAssembly;
class TrayController;
class PanelContent;
class PlistDefaults;
class RecordingNotificationCenter;

// One start of the app as main() makes it, with the tray mode given, its settings in a folder
// that outlives it (so a second start finds what the first one stored), and a small stand-in
// for the panel's views. Pictures of the screen tell what a user sees.
class DesktopApp
{
public:
    DesktopApp(const QString& home, TrayChoice::Mode mode);
    ~DesktopApp();

    TrayController& controller();
    RecordingNotificationCenter& center() { return *m_center; }
    PlistDefaults& defaults() { return *m_defaults; }
    bool panelShown();
    // A timer of seconds, and the countdown refreshed.
    void addTimer(double seconds);
    void clearTimers();

private:
    std::unique_ptr<PlistDefaults> m_defaults;
    std::unique_ptr<RecordingNotificationCenter> m_center;
    std::unique_ptr<PanelContent> m_content;
    std::unique_ptr<AppAssembly> m_app;
};

namespace Screen {
QImage grab(const VirtualDisplay& display, const QString& name);
// Pixels of rect near colour (each channel within tolerance).
int countNear(const QImage& image, const QRect& rect, QColor colour, int tolerance = 14);
// Pixels of rect darker / lighter than the given grey level.
int countDarker(const QImage& image, const QRect& rect, int level);
int countLighter(const QImage& image, const QRect& rect, int level);
// The bounding box of the pixels near colour within rect.
QRect boxOf(const QImage& image, const QRect& rect, QColor colour, int tolerance = 14);
void click(const VirtualDisplay& display, QPoint at);
} // namespace Screen

// Starts the display and a session bus of the test's own before Qt connects to them, then runs
// the test object, made from both.
template <typename Test> int runDesktopTest(int argc, char** argv, const VirtualDisplay::Options& options)
{
    VirtualDisplay display;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    PrivateSessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "cannot start the bus: %s\n", qPrintable(bus.errorString()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Test test(display, bus);
    return QTest::qExec(&test, argc, argv);
}
