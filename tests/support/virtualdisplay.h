#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A private X display for a test: Xvfb on a free display number, optionally a real XEmbed tray
// host (trayer) and a compositing manager (xcompmgr). Everything it starts it stops again.
// Starting needs no Qt event loop, so it can run before QGuiApplication connects to the display.
class VirtualDisplay
{
public:
    struct Options
    {
        QSize size{1280, 800};
        bool tray = true;
        QString trayEdge = QStringLiteral("top"); // "top" or "bottom"
        int trayWidth = 240;
        int trayHeight = 26;
        QStringList trayArguments; // more of trayer's options, e.g. a tint
        bool compositor = true;
    };

    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the display and the peers asked for and waits until each is ready. On failure
    // everything started is stopped again and error() says why.
    bool start(const Options& options);
    // Starts the tray host now, as a desktop does whose panel comes up after the app.
    bool startTray();
    void stop();

    QString name() const { return m_name; } // ":N"
    QString error() const { return m_error; }
    const Options& options() const { return m_options; }

    // Runs a program against this display and waits for it; its exit status, or -1.
    int run(const QStringList& command, int timeoutMs = 15000) const;
    // import -window root into path.
    bool screenshot(const QString& path) const;

private:
    pid_t spawn(const QStringList& command, int stdoutFd = -1) const;
    bool waitForSelectionOwner(const QByteArray& selection, int timeoutMs);
    void fail(const QString& why);

    Options m_options;
    QString m_name;
    QString m_error;
    pid_t m_xvfb = -1;
    pid_t m_tray = -1;
    pid_t m_compositor = -1;
};
