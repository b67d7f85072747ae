#pragma once

#include "virtualdisplay.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class AppAssembly;
class TrayController;
class L10n;
class RecordingNotificationCenter;
class Entry;

// The app's controller with the real panel views, built as main() builds them, on a private Xvfb
// with a real tray host, its settings in a temporary XDG folder. The pointer and keys are driven
// with xdotool.
class TrayFixture
{
public:
    explicit TrayFixture(const VirtualDisplay& display);
    ~TrayFixture();

    // Starts the controller and, unless told not to, waits until the tray has docked the bell.
    bool start(bool waitForTray = true);
    bool waitUntilDocked();
    TrayController& controller() const;
    L10n& l10n();
    // The item of that name in the panel's content, or null.
    QQuickItem* panelItem(const QString& name) const;
    // Where the middle of that item of the panel is on the screen.
    QPointF panelItemCentre(const QString& name) const;
    QRectF bell() const;
    QRectF bar() const;

    void xdotool(const QStringList& arguments);
    // Presses the bell's middle and moves in steps of 10 to (dx, dy) from there, letting the app run.
    void pressAndDrag(double dx, double dy);
    void moveFromBell(double dx, double dy);
    void release();
    void click(QPointF at, int button = 1);
    void clickBell();
    void moveAway();

    // The stored list as the file on disk has it now, read afresh.
    QList<Entry> storedEntries() const;
    // Whether X shows the window (mapped and viewable), asked of the server.
    static bool viewable(quintptr window);
    // Saves a screenshot into the build folder's artifacts and says where.
    QString screenshot(const QString& name) const;
    // Lets the event loop run for a moment.
    static void settle(int ms = 150);
    // Takes every entry away, so each test starts from an empty list.
    void clearEntries();

private:
    const VirtualDisplay& m_display;
    QTemporaryDir m_home;
    std::unique_ptr<RecordingNotificationCenter> m_center;
    std::unique_ptr<AppAssembly> m_app;
    QPointF m_pressedAt;
};

// Starts the display before Qt connects to it, then runs the test object made by make.
template <typename Test> int runTrayTest(int argc, char** argv, const VirtualDisplay::Options& options)
{
    VirtualDisplay display;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Test test(display);
    return QTest::qExec(&test, argc, argv);
}
