// Measures how late alerts reach the notification server against their moments: a private bus
// with python3-dbusmock's notification daemon, the real centre, short timers. An alert counts as
// delivered when the server's answer to Notify is back. Prints median, 90th percentile and worst,
// and, for comparison, the daemon's own answer time to a Notify sent straight to it.

#include "freedesktopnotificationcenter.h"
#include "notificationdaemonmock.h"
#include "privatesessionbus.h"
#include "store/clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The system clock read to the nanosecond, so lateness is not rounded to milliseconds.
class PreciseClock final : public Clock
{
public:
    Moment now() const override
    {
        // A double near 1.8 billion seconds still resolves about a quarter of a microsecond, well
        // below the hundredths of a millisecond that are printed.
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return Moment::fromUnixSeconds(std::chrono::duration<double>(since).count());
    }
};

// Times are in milliseconds. count is the number of values measured, so zeros with a count of 0
// mean that nothing arrived, not that nothing was late.
struct Figures
{
    double median = 0.0;
    double p90 = 0.0;
    double worst = 0.0;
    qsizetype count = 0;
};

// The vector is taken by value because it is sorted here.
Figures summarize(std::vector<double> lateness)
{
    Figures f;
    f.count = static_cast<qsizetype>(lateness.size());
    if (lateness.empty())
        return f;
    std::sort(lateness.begin(), lateness.end());
    // The index is cut down, not interpolated: with 50 values, 0.5 * 49 = 24.5 gives index 24 and
    // 0.9 * 49 = 44.1 gives index 44. For an even count the median is thus the lower of the middle
    // two. An empty vector must have returned before this, since its unsigned size minus one would
    // wrap around.
    const auto at = [&](double q) {
        return lateness.at(static_cast<size_t>(q * static_cast<double>(lateness.size() - 1)));
    };
    f.median = at(0.5);
    f.p90 = at(0.9);
    f.worst = lateness.back();
    return f;
}

NotificationRequest request(const QString& identifier, double seconds)
{
    NotificationRequest r;
    r.identifier = identifier;
    r.title = QStringLiteral("Reminder");
    r.body = QStringLiteral("Tea");
    // Has to match the category that main registers with setCategories.
    r.categoryIdentifier = QStringLiteral("zaved");
    r.defaultSound = true;
    r.triggerSeconds = seconds;
    return r;
}

// Notes when each identifier was delivered and compares that with the moment it was set for. The
// map is never cleared, so identifiers must not repeat within one Bench; the two scenarios keep
// apart by their prefixes, "single-" and "spread-".
class Bench
{
public:
    Bench(const PreciseClock& clock, FreedesktopNotificationCenter& center) : m_clock(clock), m_center(center)
    {
        // The lambda holds this and has no context object, so the connection lasts as long as the
        // centre. The Bench must stay where it is and be alive whenever the centre emits.
        QObject::connect(
            &center, &FreedesktopNotificationCenter::delivered,
            [this](const QString& identifier, uint) { m_deliveredAt.insert(identifier, m_clock.now()); });
    }

    // One alert at a time, each set a little ahead.
    Figures oneByOne(int count, double ahead)
    {
        std::vector<double> lateness;
        for (int i = 0; i < count; ++i) {
            const QString identifier = QStringLiteral("single-%1").arg(i);
            // Taken before add is called, so the time add itself needs counts as lateness.
            const Moment moment = m_clock.now() + ahead;
            m_center.add(request(identifier, ahead), [](const QString&) {});
            // An alert that does not arrive within ten seconds leaves no figure; it shows only as
            // a lower delivered count.
            if (!waitUntil([&] { return m_deliveredAt.contains(identifier); }, 10000))
                continue;
            // The difference is in seconds, hence the factor; a negative result would mean an
            // alert that came early.
            lateness.push_back((m_deliveredAt.value(identifier) - moment) * 1000.0);
        }
        return summarize(lateness);
    }

    // All alerts pending together, their moments spread out.
    Figures allPending(int count, double ahead, double spacing)
    {
        QHash<QString, Moment> moments;
        for (int i = 0; i < count; ++i) {
            const QString identifier = QStringLiteral("spread-%1").arg(i);
            // Counted from each alert's own call: with 0.5 and 0.1, alert 0 is set 0.5 s ahead and
            // alert 49 is set 5.4 s ahead.
            const double seconds = ahead + spacing * i;
            moments.insert(identifier, m_clock.now() + seconds);
            m_center.add(request(identifier, seconds), [](const QString&) {});
        }
        // The limit is the whole spread plus ten seconds, 15,500 ms for 50 alerts with main's
        // values. The answer can be ignored, because the loop below takes only what was delivered.
        waitUntil(
            [&] {
                return std::all_of(moments.keyBegin(), moments.keyEnd(),
                                   [&](const QString& id) { return m_deliveredAt.contains(id); });
            },
            static_cast<int>((ahead + spacing * count) * 1000.0) + 10000);
        std::vector<double> lateness;
        for (auto it = moments.cbegin(); it != moments.cend(); ++it) {
            if (m_deliveredAt.contains(it.key()))
                lateness.push_back((m_deliveredAt.value(it.key()) - it.value()) * 1000.0);
        }
        return summarize(lateness);
    }

private:
    // A plain event loop: QTest::qWaitFor sleeps between polls and would add to the lateness.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        // Asked before the loop starts: if everything has already arrived, no further signal may
        // come to end it.
        if (done())
            return true;
        QEventLoop loop;
        // The loop is the timer's context, so a timeout still pending when the loop is destroyed
        // is dropped.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // Slots run in the order they were connected. The constructor's slot comes first and has
        // already stored the identifier when this one asks done().
        const QMetaObject::Connection check =
            QObject::connect(&m_center, &FreedesktopNotificationCenter::delivered, &loop, [&] {
                if (done())
                    loop.quit();
            });
        loop.exec();
        QObject::disconnect(check);
        // Asked again because the loop also ends on the timeout.
        return done();
    }

    const PreciseClock& m_clock;
    FreedesktopNotificationCenter& m_center;
    QHash<QString, Moment> m_deliveredAt;
};

// The part of the lateness that is the test daemon's (a Python process) and the bus's, not ours.
Figures notifyRoundTrip(QDBusConnection bus, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            FreedesktopNotificationCenter::serviceName, FreedesktopNotificationCenter::objectPath,
            FreedesktopNotificationCenter::interfaceName, QStringLiteral("Notify"));
        // The D-Bus signature comes from these C++ types, so 0u must stay unsigned. It means that
        // no earlier notification is replaced; -1 leaves the expiry to the server.
        call << QStringLiteral("bench") << 0u << QString() << QStringLiteral("Reminder")
             << QStringLiteral("Tea") << QStringList() << QVariantMap() << -1;
        // Only a difference counts here, so the steady clock serves, which a change of the system
        // time does not move. The call blocks until the answer is back, and error replies are left
        // out of the figures.
        const auto start = std::chrono::steady_clock::now();
        const QDBusMessage reply = bus.call(call);
        const auto end = std::chrono::steady_clock::now();
        if (reply.type() == QDBusMessage::ReplyMessage)
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return summarize(times);
}

void print(const char* scenario, const Figures& f, int expected)
{
    std::printf("%-34s delivered %lld/%d  median %7.2f ms  p90 %7.2f ms  worst %7.2f ms\n", scenario,
                static_cast<long long>(f.count), expected, f.median, f.p90, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lateness of alerts against their moments."));
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Alerts per scenario."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    parser.addOption(countOption);
    // Given to every benchmark by scripts/bench; this one measures a fixed number of alerts.
    QCommandLineOption minTimeOption(QStringLiteral("benchmark_min_time"), QString(), QStringLiteral("s"));
    // The parser has to know the option, since process() ends the program on an unknown one; its
    // value is not read.
    minTimeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(minTimeOption);
    parser.process(app);
    // toInt gives 0 for text that is not a number; that and negative counts become 1.
    const int count = std::max(1, parser.value(countOption).toInt());

    // Removed before the private bus starts, so that a lookup of the session bus does not find the
    // user's own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    PrivateSessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(bus.errorString()));
        return 1;
    }
    NotificationDaemonMock daemon(bus);
    if (!daemon.start()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(daemon.errorString()));
        return 1;
    }
    // The directory and the clock are declared before the centre and so outlive it.
    QTemporaryDir state;
    PreciseClock clock;
    FreedesktopNotificationCenter center(clock, state.path(), bus.connection(QStringLiteral("bench")));
    center.setCategories({{QStringLiteral("zaved"),
                           {{QStringLiteral("five"), QStringLiteral("In 5 minutes")},
                            {QStringLiteral("hour"), QStringLiteral("In an hour")},
                            {QStringLiteral("tomorrow"), QStringLiteral("Tomorrow")}}}});
    bool answered = false;
    center.requestAuthorization([&answered](bool granted) { answered = granted; });
    // The wait runs the event loop, which the answer needs in order to arrive. answered takes the
    // value of granted, so a refusal also runs into the ten-second limit.
    if (!QTest::qWaitFor([&] { return answered; }, 10000)) {
        std::fprintf(stderr, "bench: the notification daemon did not answer\n");
        return 1;
    }

    Bench bench(clock, center);
    print("one at a time, 200 ms ahead", bench.oneByOne(count, 0.2), count);
    print("all pending, 100 ms apart", bench.allPending(count, 0.5, 0.1), count);
    // Sent over a connection of its own, so the centre has no part in this time.
    print("daemon's Notify round trip alone",
          notifyRoundTrip(bus.connection(QStringLiteral("direct")), count), count);
    return 0;
}
