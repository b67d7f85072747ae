#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A sway session with waybar's tray, as a user runs it: sway nested in an Xvfb of its own (its X11
// backend, so that xdotool on that Xvfb is the user's mouse), a session bus, and Xwayland for X
// clients. Sway refuses to run as root, so when the test is root the session runs as nobody.
class SwaySession
{
public:
    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts everything and waits for waybar's watcher and for Xwayland's display name.
    bool start();
    void stop();
    QString error() const { return m_error; }

    // What an X client of the session uses: Xwayland's display, and the session's bus.
    QString xwaylandDisplay() const { return m_xwayland; }
    QString waylandDisplay() const { return m_wayland; }
    QString busAddress() const { return m_bus; }
    static constexpr int width = 1280;
    static constexpr int height = 800;
    static constexpr int barHeight = 30;

    // The whole output as the compositor shows it (grim), kept in the artifacts folder. Serves the
    // event loop meanwhile, so the app goes on drawing.
    QImage grab(const QString& name);
    // A press and release of the user's mouse (button 1 left, 3 right) at a point of the output.
    bool click(QPoint at, int button = 1);

private:
    QProcess* launch(const QString& program, const QStringList& arguments, bool readOutput = false);
    bool run(const QString& program, const QStringList& arguments, const QString& display);
    QString readLine(QProcess* process);
    QString sessionPath(const QString& name) const;

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_hostDisplay;
    QString m_bus;
    QString m_wayland;
    QString m_xwayland;
    QString m_error;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
};
