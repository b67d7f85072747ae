// Opening the panel, from making its content (presentPanel) to the first frame shown, and the
// process's resident memory before the panel was ever opened, while open and after closing.
// panel-bench [rounds]; run it on a display (Xvfb is fine) for the window system's share.
#include "menubar/anchoredpanel.h"
#include "navigation.h"
#include "newreminderform.h"
#include "panel.h"
#include "panelviews.h"
#include "samplestore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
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

// Resident kilobytes by what is mapped (a library, the heap, anonymous pages), to see where
// memory goes between two moments.
QHash<QString, qint64> residentByMapping()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QHash<QString, qint64> result;
    if (!smaps.open(QIODevice::ReadOnly))
        return result;
    QString current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.first().contains('-') && !line.endsWith(':'))
            current = fields.size() > 5 ? QString::fromLocal8Bit(fields.at(5)) : QStringLiteral("[anon]");
        else if (line.startsWith("Rss:") && fields.size() > 1)
            result[current] += fields.at(1).toLongLong();
    }
    return result;
}

void printLargestGrowth(const QHash<QString, qint64>& from, const QHash<QString, qint64>& to, int count)
{
    QList<std::pair<qint64, QString>> growth;
    for (auto it = to.cbegin(); it != to.cend(); ++it)
        growth.append({it.value() - from.value(it.key()), it.key()});
    std::sort(growth.begin(), growth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [kilobytes, mapping] : growth.mid(0, count))
        std::printf("  %+7.1f MB  %s\n", static_cast<double>(kilobytes) / 1024.0, qPrintable(mapping));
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
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 20;

    SampleStore sample;
    sample.addSamples();
    PanelViews views(sample.store, sample.l10n, sample.durations, PanelServices{});
    // As the app has it: the anchored panel, whose window and engine the first opening makes.
    AnchoredPanel panel;
    settle(300);
    const double before = residentMegabytes();
    const double beforeHeapInUse = static_cast<double>(mallinfo2().uordblks) / 1048576.0;
    const QHash<QString, qint64> mappedBefore = residentByMapping();

    QList<double> openings;
    QList<double> creations;
    QList<double> cpu;
    double open = 0;
    double after = 0;
    double afterHeapInUse = 0;
    bool software = false;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMilliseconds();
        // What presentPanel does: content from the panel's engine, hosted, placed at its size, shown.
        QQuickItem* content = views.makePanel(panel.engine(), {});
        creations.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!content)
            return 1;
        panel.setContent(content, round);
        panel.setFrame(QRectF(QPointF(1500, 30), panel.fittingSize()));
        QEventLoop firstFrame;
        const auto connection =
            QObject::connect(panel.window(), &QQuickWindow::frameSwapped, &firstFrame, &QEventLoop::quit);
        panel.orderFront();
        firstFrame.exec();
        openings.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The window goes with each closing; ask while it is there.
        software = panel.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        cpu.append(threadCpuMilliseconds() - cpuStart);
        QObject::disconnect(connection);
        settle(200);
        if (round == 0)
            open = residentMegabytes();

        panel.orderOut();
        settle(200);

        if (round == 0) {
            after = residentMegabytes();
            afterHeapInUse = static_cast<double>(mallinfo2().uordblks) / 1048576.0;
        }
    }
    const QHash<QString, qint64> mappedAfter = residentByMapping();
    const double afterRounds = residentMegabytes();

    // Once more through everything a user may visit: the form, the settings with the language list
    // (native names in five more scripts) and the appearance menu open, and the tips.
    QQuickItem* content = views.makePanel(panel.engine(), {});
    if (!content)
        return 1;
    panel.setContent(content, rounds);
    panel.setFrame(QRectF(QPointF(1500, 30), panel.fittingSize()));
    panel.orderFront();
    settle(200);
    auto* model = content->property("model").value<Panel*>();
    model->form().toggle();
    settle(150);
    model->navigation().pressSettings();
    settle(150);
    for (const char* opener : {"languagePicker", "appearanceButton"}) {
        if (auto* button = content->findChild<QQuickItem*>(QString::fromLatin1(opener)))
            QMetaObject::invokeMethod(button, "clicked");
        settle(150);
    }
    model->navigation().pressTips();
    settle(150);
    const double everyPageOpen = residentMegabytes();
    panel.orderOut();
    settle(200);
    const double everyPageClosed = residentMegabytes();
    const QHash<QString, qint64> mappedEveryPage = residentByMapping();

    std::printf("platform %s, renderer %s, %d openings\n", qPrintable(QGuiApplication::platformName()),
                software ? "software" : "hardware", rounds);
    std::printf("open to first frame: first (cold) %.1f ms, median warm %.1f ms\n", openings.first(),
                median(openings.mid(1)));
    std::printf("main thread CPU time for it: first %.1f ms, median warm %.1f ms\n", cpu.first(),
                median(cpu.mid(1)));
    std::printf("of which making the content: first %.1f ms, median warm %.1f ms\n", creations.first(),
                median(creations.mid(1)));
    std::printf("resident memory: before first opening %.1f MB, open %.1f MB, closed %.1f MB, "
                "after %d openings %.1f MB\n",
                before, open, after, rounds, afterRounds);
    std::printf("after one more opening through every page: open %.1f MB, closed %.1f MB\n", everyPageOpen,
                everyPageClosed);
    std::printf("heap in use (malloc): %.1f MB before the first opening, %.1f MB after closing\n",
                beforeHeapInUse, afterHeapInUse);
    std::printf("largest growth from before the first opening to after the last:\n");
    printLargestGrowth(mappedBefore, mappedAfter, 12);
    std::printf("and from there to closed after every page:\n");
    printLargestGrowth(mappedAfter, mappedEveryPage, 12);
    return 0;
}
