/*
 * Runs an Xvfb server on a display number it picks itself, optionally with a tray and a
 * compositor, and runs commands on that display. start() reads the number from a pipe into m_name,
 * then launches the helpers and waits until each owns its X selection. spawn() passes m_name on as
 * DISPLAY, so run() and screenshot() need a successful start(). All children are plain forked
 * processes that are reaped here with waitpid().
 */
#include "virtualdisplay.h"

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

void stopProcess(pid_t& pid)
{
    // Covers both a process that was never started and a failed fork, and lets stop() be called
    // repeatedly.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Allows about 2 seconds (200 rounds of 10 ms) for a normal exit before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

bool alive(pid_t pid)
{
    // With WNOHANG, waitpid() returns 0 only while the child has not exited.
    return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
}

} // namespace

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

void VirtualDisplay::fail(const QString& why)
{
    // stop() leaves m_error alone, so the reason outlives the cleanup.
    m_error = why;
    stop();
}

pid_t VirtualDisplay::spawn(const QStringList& command, int stdoutFd) const
{
    // The strings are converted before the fork, which keeps that allocation out of the child.
    // argv points into them, so arguments must live until the exec.
    std::vector<QByteArray> arguments;
    for (const QString& argument : command)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray display = m_name.toLocal8Bit();

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls until exec. A test that crashes takes its peers along.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(stdoutFd >= 0 ? stdoutFd : null, STDOUT_FILENO);
    // Setting this variable, to whatever value, lets the children's error output through.
    if (!::getenv("BRISVALE_TEST_PEER_OUTPUT"))
        ::dup2(null, STDERR_FILENO);
    // The name is empty until an Xvfb has reported its number, so the first server is started
    // without one.
    if (!display.isEmpty())
        ::setenv("DISPLAY", display.constData(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

bool VirtualDisplay::start(const Options& options)
{
    m_options = options;
    m_error.clear();

    // Both ends are close-on-exec, so Xvfb inherits only the duplicate made below.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // Xvfb picks a free display number and writes it to the descriptor given.
    const int childFd = ::dup(pipeFds[1]); // without close-on-exec, for the child
    const QString screen = QStringLiteral("%1x%2x24").arg(options.size.width()).arg(options.size.height());
    m_xvfb = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(childFd),
                    QStringLiteral("-screen"), QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ::close(childFd);
    ::close(pipeFds[1]);

    // The number may arrive in pieces, so reading goes on until the newline. The parent has closed
    // its own write ends by now, so a read of 0 bytes means that the other side closed the pipe.
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.endsWith('\n') && timer.elapsed() < 15000) {
        pollfd pfd{pipeFds[0], POLLIN, 0};
        if (::poll(&pfd, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, n);
        }
        if (!alive(m_xvfb))
            break;
    }
    ::close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        fail(QStringLiteral("Xvfb did not start (is it installed?)"));
        return false;
    }
    // Output of "99\n" becomes ":99". This must be set before the helpers start, as they and the
    // selection checks connect through it.
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (options.tray && !startTray())
        return false;
    if (options.compositor) {
        m_compositor = spawn({QStringLiteral("xcompmgr")});
        // A compositing manager owns _NET_WM_CM_Sn for screen n; this server has just screen 0.
        if (!waitForSelectionOwner("_NET_WM_CM_S0", 15000)) {
            fail(QStringLiteral("xcompmgr did not take the compositing manager selection"));
            return false;
        }
    }
    return true;
}

bool VirtualDisplay::startTray()
{
    const Options& o = m_options;
    m_tray = spawn(
        QStringList{QStringLiteral("trayer"), QStringLiteral("--edge"), o.trayEdge, QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                    QStringLiteral("--width"), QString::number(o.trayWidth), QStringLiteral("--height"),
                    QString::number(o.trayHeight), QStringLiteral("--expand"), QStringLiteral("false"),
                    QStringLiteral("--SetDockType"), QStringLiteral("false"),
                    QStringLiteral("--SetPartialStrut"), QStringLiteral("false")} +
        o.trayArguments);
    if (!waitForSelectionOwner("_NET_SYSTEM_TRAY_S0", 15000)) {
        fail(QStringLiteral("trayer did not take the system tray selection"));
        return false;
    }
    return true;
}

bool VirtualDisplay::waitForSelectionOwner(const QByteArray& selection, int timeoutMs)
{
    // xcb_connect() returns an object even on failure, and that object must still be disconnected.
    xcb_connection_t* c = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    // The 0 asks the server to create the atom if it does not exist yet, so one lookup suffices
    // even before the helper has used it.
    auto* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(selection.size()), selection.constData()), nullptr);
    const xcb_atom_t name = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    bool owned = false;
    QElapsedTimer timer;
    timer.start();
    while (!owned && timer.elapsed() < timeoutMs) {
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr);
        owned = owner && owner->owner != XCB_NONE;
        // xcb replies are allocated with malloc and belong to the caller; free() accepts the null
        // of a failed request.
        std::free(owner);
        if (!owned)
            QThread::msleep(20);
    }
    xcb_disconnect(c);
    return owned;
}

void VirtualDisplay::stop()
{
    // The clients go before the server, so they end by SIGTERM and not by losing their display.
    stopProcess(m_compositor);
    stopProcess(m_tray);
    stopProcess(m_xvfb);
}

// Returns the command's exit code, 127 if it could not be executed, or -1 if the fork failed, the
// time ran out or a signal ended it.
int VirtualDisplay::run(const QStringList& command, int timeoutMs) const
{
    const pid_t pid = spawn(command);
    if (pid < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (timer.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::msleep(2);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool VirtualDisplay::screenshot(const QString& path) const
{
    return run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), path}) == 0;
}
