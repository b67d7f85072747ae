// The core's hot paths: one pull sample, the texts, a lookup, and the store at 10 to 10,000 entries
// with the real property-list file underneath.
#include "l10n/l10n.h"
#include "plistdefaults.h"
#include "plistformat.h"
#include "quietnotificationcenter.h"
#include "store/clock.h"
#include "store/entrylistcodec.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "tray/durationcurve.h"
#include "tray/durationtexts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Everything a store needs, declared in order of dependency: each member is built from ones above
// it. Members are destroyed in reverse, so the store goes before the objects it was given.
// Reordering them would hand out references to objects not yet constructed.
struct Fixture
{
    QTemporaryDir dir;
    PlistDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US")};
    SystemClock clock;
    QuietNotificationCenter center;
    // A pointer, because the store may be made only after the constructor body has put the list
    // into defaults; a plain member would be constructed before that.
    std::unique_ptr<EntryStore> store;

    // The list is stored once and loaded, as at start-up, rather than built by one save per add.
    explicit Fixture(int entries)
    {
        EntryList list;
        const Moment now = clock.now();
        // Entry i gets a moment 60 + i seconds after now: entry 0 after one minute, entry 9999
        // after 10,059 seconds. storeCompleteExpired relies on this lead for having nothing due.
        for (int i = 0; i < entries; ++i)
            list.append({QUuid::createUuid(),
                         QStringLiteral("Entry %1").arg(i),
                         60.0 + i,
                         now + 60.0 + i,
                         false,
                         {}});
        defaults.setObject(PreferenceKeys::entries, EntryListCodec::encode(list));
        store = std::make_unique<EntryStore>(defaults, center, l10n, clock);
    }
};

void pullSample(benchmark::State& state)
{
    Fixture f(0);
    DurationTexts texts(f.l10n, f.clock);
    double y = 20;
    for (auto _ : state) {
        // y climbs by one per iteration to 601 and then drops back to 20. Against the fixed point
        // at y = 10 the vertical distance runs from 10 to 591, so the texts are made for changing
        // pulls and not for one repeated value.
        y = y > 600 ? 20 : y + 1;
        const double d = DurationCurve::pullDuration(f.preferences, false, QPointF(500, y), QPointF(500, 10));
        benchmark::DoNotOptimize(texts.pullCaption(d));
        benchmark::DoNotOptimize(texts.pullDeadline(d));
    }
}
BENCHMARK(pullSample);

void durationText(benchmark::State& state)
{
    Fixture f(0);
    DurationTexts texts(f.l10n, f.clock);
    double s = 0;
    // The argument grows with each call (7.5, 15, 22.5 and so on), so no duration is asked for
    // twice in a row.
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.durationText(s += 7.5));
}
BENCHMARK(durationText);

void stringLookup(benchmark::State& state)
{
    Fixture f(0);
    // Set before the loop, so the change of language is not part of the measured lookup.
    f.preferences.setUiLanguage(QStringLiteral("da"));
    const QString key = QStringLiteral("Delete expired reminders");
    for (auto _ : state)
        benchmark::DoNotOptimize(f.l10n.string(key));
}
BENCHMARK(stringLookup);

void storeAdd(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Entry e = f.store->add(QString(), 300);
        // The new entry is taken out again with the timer stopped, so each add meets a store of
        // the size given by Arg instead of one that grows with the iterations.
        state.PauseTiming();
        f.store->remove({e.id});
        state.ResumeTiming();
    }
}
// Each size gets a fixture of its own, built outside the timed loop.
BENCHMARK(storeAdd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void storeRename(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    const QUuid last = f.store->items().last().id;
    // Counted up so that each rename brings a new title: "Renamed 1", "Renamed 2". A constant
    // title would, from the second iteration on, ask for the name the entry already has.
    int n = 0;
    for (auto _ : state)
        f.store->rename(last, QStringLiteral("Renamed %1").arg(++n));
}
BENCHMARK(storeRename)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void storeCompleteExpired(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        f.store->completeExpired(); // nothing due: the scan without a write
}
BENCHMARK(storeCompleteExpired)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void storeSave(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        f.store->save();
}
BENCHMARK(storeSave)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void storeLoad(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    const QString path = f.defaults.path();
    for (auto _ : state) {
        // Both objects are made anew on the fixture's path, so an iteration starts from the file
        // and not from what the fixture's own objects hold. They are destroyed at the end of the
        // loop body, so their destruction is timed too.
        PlistDefaults defaults(path);
        EntryStore store(defaults, f.center, f.l10n, f.clock);
        benchmark::DoNotOptimize(store.items().size());
    }
}
BENCHMARK(storeLoad)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The pieces of a save and a load of 10,000 entries, to see where the time goes.
void codecPieces(benchmark::State& state)
{
    Fixture f(10000);
    // The inputs are made once, each from the one before: entries to JSON, the JSON into a map,
    // the map to property-list bytes. Decoding and reading therefore work on what encoding and
    // writing really produce.
    const QByteArray json = EntryListCodec::encode(f.store->items());
    const QVariantMap root{{PreferenceKeys::entries, json}};
    const QByteArray xml = PlistFormat::write(root);
    for (auto _ : state) {
        // The argument picks the piece, in the order of the name given at registration: 0 encodes,
        // 1 decodes, 2 writes, 3 reads. A further case also needs a wider DenseRange and a longer
        // name.
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(EntryListCodec::encode(f.store->items()));
            break;
        case 1:
            benchmark::DoNotOptimize(EntryListCodec::decode(json));
            break;
        case 2:
            benchmark::DoNotOptimize(PlistFormat::write(root));
            break;
        case 3:
            benchmark::DoNotOptimize(PlistFormat::read(xml));
            break;
        }
    }
}
BENCHMARK(codecPieces)->ArgName("encode_decode_write_read")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
