// Whether a compositor runs, on a virtual X display started by the test, with and without
// xcompmgr.
#include "compositor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
pid_t xvfbPid = 0;
}

class CompositorTest : public QObject
{
    Q_OBJECT

public:
    // The display has to be up before the application connects to it.
    static void initMain()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        xvfbPid = ::fork();
        if (xvfbPid == 0) {
            ::close(fds[0]);
            // Should the test die, the server goes with it and holds no output open for CTest.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const QByteArray fd = QByteArray::number(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "800x600x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes the display number and a newline once it accepts connections; the
        // pipe stays open until then, or Xvfb gives up.
        QByteArray number;
        char c = 0;
        while (!number.endsWith('\n')) {
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n == 1)
                number.append(c);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (!number.trimmed().isEmpty()) {
            qputenv("DISPLAY", ":" + number.trimmed());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
        ::close(fds[0]);
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void cleanupTestCase()
    {
        if (xvfbPid > 0) {
            ::kill(xvfbPid, SIGTERM);
            ::waitpid(xvfbPid, nullptr, 0);
        }
    }

    void followsTheCompositor()
    {
        QVERIFY(!compositorRunning());
        QProcess compositor;
        compositor.start(u"xcompmgr"_s, {});
        QVERIFY2(compositor.waitForStarted(), "xcompmgr is needed (scripts/setup installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(compositorRunning(), 10000);
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!compositorRunning(), 10000);
    }
};

QTEST_MAIN(CompositorTest)
#include "tst_compositor.moc"
