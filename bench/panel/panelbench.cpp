// Opening the panel, from making its content (presentPanel) to the first frame shown, and the
// process's resident memory before the panel was ever opened, while open and after closing.
// panel-bench [rounds]; run it on a display (Xvfb is fine) for the window system's share.
#include "panelviews.h"
#include "samplestore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Resident memory split into the heap and other anonymous pages, and mapped files (code, fonts).
QString residentBreakdown()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QString();
    QStringList parts;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:") || line.startsWith("RssFile:") || line.startsWith("RssShmem:"))
            parts.append(QString::fromLatin1(line.simplified()));
    }
    return parts.join(QStringLiteral(", "));
}

// CPU time of the main thread, which a busy machine does not inflate as it does wall time.
double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    PanelViews::chooseRenderer();
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 20;

    SampleStore sample;
    sample.addSamples();
    PanelViews views(sample.store, sample.l10n, sample.durations, PanelServices{});
    // The anchored panel's window exists from start-up; only its content waits for the first opening.
    QQuickWindow window;
    window.setFlags(Qt::FramelessWindowHint | Qt::Tool);
    window.setColor(Qt::transparent);
    window.resize(390, 700);
    settle(300);
    const double before = residentMegabytes();

    QList<double> openings;
    QList<double> creations;
    QList<double> cpu;
    double open = 0;
    double after = 0;
    double afterTrim = 0;
    for (int round = 0; round < rounds; ++round) {
        QEventLoop firstFrame;
        const auto connection =
            QObject::connect(&window, &QQuickWindow::frameSwapped, &firstFrame, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMilliseconds();
        QQuickItem* content = views.createPanel(window.contentItem(), {});
        creations.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!content) {
            std::fprintf(stderr, "%s\n", qPrintable(views.errorString()));
            return 1;
        }
        window.resize(qCeil(content->implicitWidth()), qCeil(content->implicitHeight()));
        window.show();
        firstFrame.exec();
        openings.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.append(threadCpuMilliseconds() - cpuStart);
        QObject::disconnect(connection);
        settle(200);
        if (round == 0)
            open = residentMegabytes();

        window.hide();
        delete content;
        window.releaseResources();
        settle(200);
        if (round == 0) {
            after = residentMegabytes();
            malloc_trim(0);
            afterTrim = residentMegabytes();
        }
    }

    std::printf("platform %s, renderer %s, %d openings\n", qPrintable(QGuiApplication::platformName()),
                window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software"
                                                                                            : "hardware",
                rounds);
    std::printf("open to first frame: first (cold) %.1f ms, median warm %.1f ms\n", openings.first(),
                median(openings.mid(1)));
    std::printf("main thread CPU time for it: first %.1f ms, median warm %.1f ms\n", cpu.first(),
                median(cpu.mid(1)));
    std::printf("of which making the content: first %.1f ms, median warm %.1f ms\n", creations.first(),
                median(creations.mid(1)));
    std::printf("resident memory: before first opening %.1f MB, open %.1f MB, closed %.1f MB "
                "(%.1f MB after malloc_trim), after %d openings %.1f MB\n",
                before, open, after, afterTrim, rounds, residentMegabytes());
    std::printf("of the last: %s\n", qPrintable(residentBreakdown()));
    return 0;
}
