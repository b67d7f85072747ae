// Opening the panel, from making its content (presentPanel) to the first frame shown, soon after
// the last closing and once the closed panel gave its fonts back; and the process's resident
// memory before the panel was ever opened, while open, after closing and once the fonts went; and
// with a new engine each time, as after the app let the closed panel's engine go.
// panel-bench [rounds] [huge-title]; run it on a display (Xvfb is fine) for the window system's
// share. With huge-title the store also holds an entry whose title is a megabyte long.
#include "navigation.h"
#include "newreminderform.h"
#include "panel.h"
#include "panelviews.h"
#include "samplestore.h"
#include "trayview/anchoredpanel.h"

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
#include <memory>
#include <optional>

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

struct Opening
{
    double wall = 0;
    double cpu = 0;
    double creation = 0;
    bool software = false;
};

// What presentPanel does: content from the panel's engine, hosted, placed at its size, shown; timed
// to the first frame.
std::optional<Opening> openPanel(PanelViews& views, AnchoredPanel& panel, qint64 generation)
{
    Opening result;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMilliseconds();
    QQuickItem* content = views.makePanel(panel.engine(), {});
    result.creation = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!content)
        return std::nullopt;
    panel.setContent(content, generation);
    panel.setFrame(QRectF(QPointF(1500, 30), panel.fittingSize()));
    QEventLoop firstFrame;
    const auto connection =
        QObject::connect(panel.window(), &QQuickWindow::frameSwapped, &firstFrame, &QEventLoop::quit);
    panel.show();
    firstFrame.exec();
    result.wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.cpu = threadCpuMilliseconds() - cpuStart;
    // The window goes with each closing; ask while it is there.
    result.software = panel.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QObject::disconnect(connection);
    return result;
}

void printOpenings(const char* label, const QList<Opening>& openings)
{
    QList<double> wall;
    QList<double> cpu;
    QList<double> creation;
    for (const Opening& opening : openings) {
        wall.append(opening.wall);
        cpu.append(opening.cpu);
        creation.append(opening.creation);
    }
    std::printf(
        "%s: open to first frame: first %.1f ms, median %.1f ms; main thread CPU time: first %.1f ms, "
        "median %.1f ms; of which making the content: first %.1f ms, median %.1f ms\n",
        label, wall.first(), median(wall.mid(1)), cpu.first(), median(cpu.mid(1)), creation.first(),
        median(creation.mid(1)));
}

double heapInUseMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    AnchoredPanel::chooseRenderer();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 20;

    SampleStore sample;
    sample.addSamples();
    const bool hugeTitle = argc > 2 && QByteArray(argv[2]) == "huge-title";
    if (hugeTitle)
        sample.store.add(QString(1 << 20, u'w'), 30 * 60);
    PanelViews views(sample.store, sample.l10n, sample.durations, PanelServices{});
    // As the app has it: the anchored panel, whose window and engine the first opening makes.
    AnchoredPanel panel;
    settle(300);
    const double before = residentMegabytes();
    const double beforeHeapInUse = heapInUseMegabytes();
    const QHash<QString, qint64> mappedBefore = residentByMapping();

    // Openings in quick succession, before the closed panel's fonts are given back.
    QList<Opening> soon;
    double open = 0;
    double closed = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<Opening> opening = openPanel(views, panel, round);
        if (!opening)
            return 1;
        soon.append(*opening);
        settle(200);
        if (round == 0)
            open = residentMegabytes();
        panel.hide();
        settle(200);
        if (round == 0)
            closed = residentMegabytes();
    }
    const double afterRounds = residentMegabytes();
    // Left closed long enough: the fonts go.
    views.setFontReleaseDelay(std::chrono::milliseconds(0));
    settle(200);
    const double released = residentMegabytes();
    const double releasedHeapInUse = heapInUseMegabytes();
    const QHash<QString, qint64> mappedReleased = residentByMapping();

    // Every opening after the panel was left closed a while: the fonts are made again.
    QList<Opening> later;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<Opening> opening = openPanel(views, panel, rounds + round);
        if (!opening)
            return 1;
        later.append(*opening);
        settle(200);
        panel.hide();
        settle(200);
    }
    const double releasedAfterRounds = residentMegabytes();

    // Every opening after the panel stayed closed so long that its window, engine and fonts went
    // (the app's DeferredPanelWindow): a new engine each time.
    QList<Opening> cold;
    for (int round = 0; round < rounds; ++round) {
        auto fresh = std::make_unique<AnchoredPanel>();
        const std::optional<Opening> opening = openPanel(views, *fresh, 2 * rounds + 1 + round);
        if (!opening)
            return 1;
        cold.append(*opening);
        settle(200);
        fresh->hide();
        settle(200);
        fresh.reset();
        settle(200);
    }

    // Once more through everything a user may visit: the form, the settings with the language list
    // (native names in five more scripts) and the appearance menu open, and the tips.
    views.setFontReleaseDelay(std::chrono::seconds(30));
    if (!openPanel(views, panel, 2 * rounds))
        return 1;
    settle(200);
    // The panel's content sits beside the window's own layers (shadow, glass), not always first.
    Panel* model = nullptr;
    for (QQuickItem* item : panel.window()->contentItem()->childItems()) {
        if (!model)
            model = item->property("model").value<Panel*>();
    }
    if (!model)
        return 1;
    model->form().toggle();
    settle(150);
    model->navigation().pressSettings();
    settle(150);
    for (const char* opener : {"languagePicker", "appearanceButton"}) {
        if (auto* button = panel.window()->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(opener)))
            QMetaObject::invokeMethod(button, "clicked");
        settle(150);
    }
    model->navigation().pressTips();
    settle(150);
    const double everyPageOpen = residentMegabytes();
    panel.hide();
    settle(200);
    const double everyPageClosed = residentMegabytes();
    const QHash<QString, qint64> mappedEveryPage = residentByMapping();
    views.setFontReleaseDelay(std::chrono::milliseconds(0));
    settle(200);
    const double everyPageReleased = residentMegabytes();
    const QHash<QString, qint64> mappedEveryPageReleased = residentByMapping();

    std::printf("platform %s, renderer %s, %d openings each%s\n", qPrintable(QGuiApplication::platformName()),
                soon.first().software ? "software" : "hardware", rounds,
                hugeTitle ? ", with a 1 MB title among the entries" : "");
    printOpenings("opened again soon after closing", soon);
    printOpenings("opened again after the fonts were given back", later);
    printOpenings("opened with a new engine, as after the closed panel let it go", cold);
    std::printf("resident memory: before the first opening %.1f MB, open %.1f MB, closed %.1f MB, "
                "after %d openings %.1f MB, fonts given back %.1f MB (after %d more openings %.1f MB)\n",
                before, open, closed, rounds, afterRounds, released, rounds, releasedAfterRounds);
    std::printf("through every page: open %.1f MB, closed %.1f MB, fonts given back %.1f MB\n", everyPageOpen,
                everyPageClosed, everyPageReleased);
    std::printf(
        "heap in use (malloc): %.1f MB before the first opening, %.1f MB closed with the fonts given back\n",
        beforeHeapInUse, releasedHeapInUse);
    std::printf("largest growth from before the first opening to closed with the fonts given back:\n");
    printLargestGrowth(mappedBefore, mappedReleased, 12);
    std::printf("what closing after every page keeps until the fonts are given back:\n");
    printLargestGrowth(mappedEveryPageReleased, mappedEveryPage, 8);
    return 0;
}
