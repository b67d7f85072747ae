// The costs that used to grow with the square of the list: turning sync on with 1,000 entries, a
// round that brings 1,000 changed to-dos, and reading 5,000 to-dos of another program, each with
// the property list and the vdir on disk (fsync included) and the panel's list model listening.
// Counters: saves of the list (property-list writes), list announcements and model resets.
#include "freedesktopnotificationcenter.h"
#include "l10n/l10n.h"
#include "plistdefaults.h"
#include "quietnotificationcenter.h"
#include "reminderlistmodel.h"
#include "store/clock.h"
#include "store/entrylistcodec.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "tray/durationtexts.h"
#include "vdirreminders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A store, its vdir and the panel's model, in a folder on the real disk.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<PlistDefaults> defaults;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<L10n> l10n;
    SystemClock clock;
    QuietNotificationCenter quiet;
    // With realAlerts, the app's own notification centre, which keeps each alert on disk; no
    // notification server is reached, only the pending alerts are kept.
    std::unique_ptr<FreedesktopNotificationCenter> alerts;
    NotificationCenter* center = &quiet;
    std::unique_ptr<VdirReminders> database;
    std::unique_ptr<EntryStore> store;
    std::unique_ptr<DurationTexts> durations;
    std::unique_ptr<ReminderListModel> model;
    int saves = 0;
    int announcements = 0;
    int resets = 0;

    Fixture(int entries, bool syncing, bool realAlerts = false)
    {
        if (realAlerts) {
            alerts = std::make_unique<FreedesktopNotificationCenter>(
                clock, dir.filePath(QStringLiteral("state")), QDBusConnection(QStringLiteral("no-bus")));
            center = alerts.get();
        }
        defaults = std::make_unique<PlistDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        preferences = std::make_unique<Preferences>(*defaults);
        l10n = std::make_unique<L10n>(*preferences, QStringList{QStringLiteral("en-US")},
                                      QStringLiteral("en-US"));
        EntryList list;
        const Moment now = clock.now();
        for (int i = 0; i < entries; ++i) {
            Entry entry;
            entry.id = QUuid::createUuid();
            entry.title = QStringLiteral("Entry %1").arg(i);
            entry.duration = 3600.0 + i;
            entry.due = now + entry.duration;
            list.append(entry);
        }
        defaults->setObject(PreferenceKeys::entries, EntryListCodec::encode(list));
        defaults->setObject(PreferenceKeys::sync, syncing);
        database = std::make_unique<VdirReminders>(dir.filePath(QStringLiteral("reminders")), *l10n);
        database->requestFullAccess([](bool, const QString&) {});
        makeStore();
    }

    void makeStore()
    {
        model.reset();
        store = std::make_unique<EntryStore>(*defaults, *center, *l10n, clock);
        store->setRemindersDatabase(database.get());
        durations = std::make_unique<DurationTexts>(*l10n, clock);
        model = std::make_unique<ReminderListModel>(*store, *l10n, *durations);
        QObject::connect(defaults.get(), &UserDefaults::changed, [this](const QString& key) {
            if (key == PreferenceKeys::entries)
                ++saves;
        });
        QObject::connect(store.get(), &EntryStore::itemsChanged, [this] { ++announcements; });
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
    }

    void resetCounts() { saves = announcements = resets = 0; }

    void turnSyncOn()
    {
        store->setSyncEnabled(true);
        while (!store->syncing())
            QCoreApplication::processEvents();
    }

    // Another program's to-dos, one file each, as todoman or a CalDAV sync writes them.
    void writeTodos(int count, const QString& prefix, bool rewrite = false)
    {
        const QString list = dir.filePath(QStringLiteral("reminders/reminders/"));
        for (int i = 0; i < count; ++i) {
            const QByteArray uid = prefix.toUtf8() + QByteArray::number(i);
            QFile file(list + QString::fromUtf8(uid) + QStringLiteral(".ics"));
            file.open(QIODevice::WriteOnly);
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
                       "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + (rewrite ? "Edited " : "Item ") +
                       QByteArray::number(i) +
                       "\r\nDUE:20991201T100000Z\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"
                       "END:VCALENDAR\r\n");
        }
    }

    void report(benchmark::State& state) const
    {
        state.counters["saves"] = saves;
        state.counters["announcements"] = announcements;
        state.counters["modelResets"] = resets;
        state.counters["entries"] = static_cast<double>(store->items().size());
    }
};

void turnSyncOn(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    std::unique_ptr<Fixture> f;
    for (auto _ : state) {
        state.PauseTiming();
        f = std::make_unique<Fixture>(entries, false);
        f->resetCounts();
        state.ResumeTiming();
        f->turnSyncOn();
    }
    f->report(state);
}
BENCHMARK(turnSyncOn)->Arg(1000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another program edited every mirrored to-do; one round reads them back.
void roundWithChangedItems(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    std::unique_ptr<Fixture> f;
    for (auto _ : state) {
        state.PauseTiming();
        f = std::make_unique<Fixture>(entries, false);
        f->turnSyncOn();
        for (const Entry& entry : f->store->items()) {
            QFile file(f->dir.filePath(QStringLiteral("reminders/reminders/") + *entry.reminderId +
                                       QStringLiteral(".ics")));
            file.open(QIODevice::ReadOnly);
            QByteArray text = file.readAll();
            file.close();
            text.replace("SUMMARY:", "SUMMARY:Edited ");
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(text);
        }
        f->resetCounts();
        state.ResumeTiming();
        f->store->reconcile();
    }
    f->report(state);
}
BENCHMARK(roundWithChangedItems)
    ->Arg(1000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first round after another program's to-dos arrived: each becomes an entry.
void readOtherProgramsTodos(benchmark::State& state)
{
    const int todos = static_cast<int>(state.range(0));
    std::unique_ptr<Fixture> f;
    for (auto _ : state) {
        state.PauseTiming();
        f = std::make_unique<Fixture>(0, true, state.range(1) != 0);
        f->writeTodos(todos, QStringLiteral("other-"));
        f->resetCounts();
        state.ResumeTiming();
        f->store->reconcile();
    }
    f->report(state);
}
BENCHMARK(readOtherProgramsTodos)
    ->ArgNames({"todos", "realAlerts"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every later round over the same 5,000 (one per change in the folders), nothing changed.
void unchangedRound(benchmark::State& state)
{
    Fixture f(0, true);
    f.writeTodos(static_cast<int>(state.range(0)), QStringLiteral("other-"));
    f.store->reconcile();
    f.resetCounts();
    for (auto _ : state)
        f.store->reconcile();
    f.report(state);
}
BENCHMARK(unchangedRound)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
