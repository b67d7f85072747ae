/*
 * Runs a private sway desktop out of one temporary folder, for tests to photograph and click on.
 * start() writes the configuration files, then brings up Xvfb, the bus and sway in that order,
 * because launch() builds each program's environment from the display, bus and socket names that
 * the earlier ones gave. run() uses launch() for short-lived helpers, which grab() and click()
 * rely on. Every process started stays in one list until stop() ends it.
 */
#include "swaysession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Any user may connect: the app runs as the test's user, the session's programs as nobody.
const char* const busConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The size fills %1 and %2, the file start() polls fills %3, and waybar's configuration fills %4.
// QString::arg replaces only a % followed by a digit, so printf's %s survives. The shell that exec
// uses expands $DISPLAY to Xwayland's name.
const char* const swayConfig = R"(output * resolution %1x%2 position 0,0 bg #5f87af solid_color
xwayland enable
exec printf %s "$DISPLAY" > %3
exec waybar -c %4
)";

// waybar along the top with its tray at the right, as its own example sets it up.
const char* const waybarConfig = R"({ "layer": "top", "position": "top", "height": %1,
  "modules-right": ["tray"], "tray": { "icon-size": 22, "spacing": 8 } }
)";

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

SwaySession::SwaySession() : m_dir(QStringLiteral("/tmp/brisvale-sway-XXXXXX")) {}

// Ends the processes while their folder still exists; m_dir removes it afterwards, with the other
// members.
SwaySession::~SwaySession()
{
    stop();
}

QString SwaySession::sessionPath(const QString& name) const
{
    return m_dir.filePath(name);
}

// Returns null with m_error set on failure. Otherwise m_processes owns the process and the pointer
// stays valid until stop().
QProcess* SwaySession::launch(const QString& program, const QStringList& arguments, bool readOutput)
{
    auto process = std::make_unique<QProcess>();
    // Starts empty rather than from the test's own environment, so the user's displays, bus and
    // settings do not reach the session.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), sessionPath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), sessionPath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), sessionPath(QStringLiteral("home/config")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // GTK's accessibility bridge would wait for a bus that nobody starts here.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // These three are left out until known: Xvfb gets none of them, dbus-daemon only DISPLAY, and
    // sway DISPLAY and the bus.
    if (!m_bus.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
    if (!m_hostDisplay.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_hostDisplay);
    if (!m_wayland.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_wayland);
    // wlroots then opens sway's output as a window on the Xvfb, and pixman draws it in software,
    // without a GPU.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    process->setProcessEnvironment(environment);
    process->setProgram(program);
    process->setArguments(arguments);
    // Only the programs whose first line goes through readLine() keep their output on a pipe.
    if (!readOutput)
        process->setStandardOutputFile(QProcess::nullDevice());
    if (!qEnvironmentVariableIsSet("BRISVALE_TEST_PEER_OUTPUT"))
        process->setStandardErrorFile(QProcess::nullDevice());
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    // Runs in the child before the program is executed. Groups go first, since after setuid the
    // child may no longer change them; if a step fails, it exits rather than run the program as
    // root. A uid of 0 means no change of user. The death signal ends the child if the test dies
    // without stop().
    process->setChildProcessModifier([uid, gid] {
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
        // After the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process->start();
    if (!process->waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start").arg(program);
        return nullptr;
    }
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// Accepts null, so launch()'s result can be passed straight in. The short waits let the deadline
// and the process state be checked again; an empty result means that nothing usable came.
QString SwaySession::readLine(QProcess* process)
{
    const QDeadlineTimer deadline(15000);
    while (process && !process->canReadLine() && !deadline.hasExpired() &&
           process->state() == QProcess::Running)
        process->waitForReadyRead(100);
    return process ? QString::fromUtf8(process->readLine()).trimmed() : QString();
}

// On failure error() tells why, and what has already started runs on until stop() or the
// destructor.
bool SwaySession::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            m_error = QStringLiteral("sway does not run as root, and there is no user nobody");
            return false;
        }
        // Copied at once, because the record is static storage that the later getpwuid() may
        // overwrite.
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
    }
    // QTemporaryDir makes its folder for the owner alone; nobody must enter it and read the
    // configuration.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    // Each level is listed because chown does not descend into folders.
    for (const char* folder : {"home", "home/config", "run"}) {
        const QString path = sessionPath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        if (m_uid != 0 && ::chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0) {
            m_error = QStringLiteral("cannot hand %1 to nobody").arg(path);
            return false;
        }
    }
    QFile::setPermissions(sessionPath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Lies in home because sway's shell writes it as the session's user, who may not write in the
    // top folder.
    const QString displayFile = sessionPath(QStringLiteral("home/xwayland-display"));
    if (!writeFile(sessionPath(QStringLiteral("bus.conf")),
                   QString::fromLatin1(busConfig).arg(sessionPath(QStringLiteral("run")))) ||
        !writeFile(sessionPath(QStringLiteral("sway.conf")),
                   QString::fromLatin1(swayConfig)
                       .arg(width)
                       .arg(height)
                       .arg(displayFile, sessionPath(QStringLiteral("waybar.json")))) ||
        !writeFile(sessionPath(QStringLiteral("waybar.json")),
                   QString::fromLatin1(waybarConfig).arg(barHeight))) {
        m_error = QStringLiteral("cannot write the session's configuration");
        return false;
    }

    // With -displayfd Xvfb picks a free display number itself and prints it when ready, so
    // parallel runs do not collide.
    QProcess* xvfb = launch(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
                            true);
    const QString number = readLine(xvfb);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    m_hostDisplay = u':' + number;

    // The configuration fixes only the socket's folder, so the real address is read from the
    // output. Without --nofork the daemon would leave the process that stop() ends.
    QProcess* bus = launch(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + sessionPath(QStringLiteral("bus.conf")),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                           true);
    m_bus = readLine(bus);
    if (m_bus.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }

    if (!launch(QStringLiteral("sway"), {QStringLiteral("-c"), sessionPath(QStringLiteral("sway.conf"))}))
        return false;
    const QDeadlineTimer deadline(20000);
    // The shell creates the file before printf fills it, so the loop waits for content, not for
    // existence.
    while (!deadline.hasExpired()) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly))
            m_xwayland = QString::fromUtf8(file.readAll()).trimmed();
        if (!m_xwayland.isEmpty())
            break;
        QTest::qSleep(50);
    }
    // QDir::System is what lists sockets; the pattern takes wayland-1 but not wayland-1.lock.
    const QStringList sockets =
        QDir(sessionPath(QStringLiteral("run"))).entryList({QStringLiteral("wayland-?")}, QDir::System);
    if (m_xwayland.isEmpty() || sockets.isEmpty()) {
        m_error = QStringLiteral("sway did not start with Xwayland");
        return false;
    }
    m_wayland = sockets.first();
    // Xwayland lets in only its own user; the app is the test's.
    if (m_uid != 0) {
        // xhost runs as nobody, whom Xwayland already accepts, and admits the test's user by name.
        const passwd* self = ::getpwuid(::geteuid());
        if (!self ||
            !run(QStringLiteral("xhost"),
                 {QStringLiteral("+si:localuser:") + QString::fromLocal8Bit(self->pw_name)}, m_xwayland)) {
            m_error = QStringLiteral("Xwayland did not let the test's user in");
            return false;
        }
    }
    return true;
}

// Programs that ignore SIGTERM for five seconds are killed. A second call finds an empty list and
// does nothing.
void SwaySession::stop()
{
    // The last started first: sway before its bus and its display.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess& process = **it;
        if (process.state() == QProcess::NotRunning)
            continue;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    m_processes.clear();
}

// True only for a normal exit with code 0 within 15 seconds. The display is lent to launch()
// through m_hostDisplay and put back before the result is looked at; an empty one leaves DISPLAY
// unset.
bool SwaySession::run(const QString& program, const QStringList& arguments, const QString& display)
{
    const QString host = m_hostDisplay;
    m_hostDisplay = display;
    QProcess* process = launch(program, arguments);
    m_hostDisplay = host;
    if (!process)
        return false;
    // The app in this process, once there is one, must go on answering Xwayland and the bus.
    const bool ended =
        QCoreApplication::instance()
            ? QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, 15000)
            : process->waitForFinished(15000);
    if (!ended)
        return false;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

// Returns a null image if grim fails. The wait gives the app and sway time to show the latest
// drawing.
QImage SwaySession::grab(const QString& name)
{
    QTest::qWait(150);
    // grim runs as the session's user, so it writes into home; the test then copies the picture
    // out.
    const QString shot = sessionPath(QStringLiteral("home/") + name);
    if (!run(QStringLiteral("grim"), {shot}, QString()))
        return {};
    QDir().mkpath(QStringLiteral(BRISVALE_ARTIFACTS_DIR));
    const QString kept = QStringLiteral(BRISVALE_ARTIFACTS_DIR "/") + name;
    // QFile::copy does not overwrite, so an earlier run's picture has to go first.
    QFile::remove(kept);
    QFile::copy(shot, kept);
    return QImage(shot).convertToFormat(QImage::Format_RGB32);
}

// Moves the pointer of the Xvfb, not Xwayland's. Points of the output serve unchanged, as both are
// width by height.
bool SwaySession::click(QPoint at, int button)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QString::number(button)},
               m_hostDisplay);
}
