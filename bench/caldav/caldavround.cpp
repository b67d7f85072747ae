/*
 * Times a CalDAV sync round in which nothing has changed, once with the state file as the engine
 * left it and once with its syncCollection flag forced to false. main starts the Radicale server
 * and a temporary directory and stores their addresses in two file-level pointers that the helpers
 * read, so no benchmark may run before that. Each benchmark has its own collection, uploads it
 * when its folder is not there yet, runs one round untimed and then times further rounds over the
 * same folder and state file.
 */
#include "caldavsync.h"
#include "radicaleserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString user = QStringLiteral("bench");
const QString password = QStringLiteral("bench-password");

// Both pointers refer to locals of main, own nothing and stay null until main sets them.
RadicaleServer* server = nullptr;
QTemporaryDir* home = nullptr;

AccountRound roundFor(const QString& collection, const QString& folder)
{
    AccountRound round;
    round.accountId = user;
    round.server = server->root();
    round.user = user;
    round.password = password;
    // The state path is the folder's name plus a suffix, so the file lies beside the folder, not
    // among the to-dos: folder ctag gives ctag.state.json. forceCtag builds the same name, and the
    // two must stay alike.
    round.lists.append({server->url(collection), folder, folder + QStringLiteral(".state.json")});
    return round;
}

// 500 to-dos made here and put on the server by the engine itself.
bool prepare(const QString& collection, const QString& folder)
{
    if (!server->makeCalendar(collection, QStringLiteral("Bench"), {QStringLiteral("VTODO")}, user, password))
        return false;
    QDir().mkpath(folder);
    for (int i = 0; i < 500; ++i) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile file(folder + u'/' + uid + QStringLiteral(".ics"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VTODO\r\nUID:" +
                   uid.toUtf8() + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Item " + QByteArray::number(i) +
                   "\r\nDUE:20261201T100000\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    }
    // value(0) yields a default-built entry if the round reports no list, rather than reading out
    // of range.
    const AccountRoundResult first = runAccountRound(roundFor(collection, folder), server->certificates());
    return first.failure == DavFailure::None && first.lists.value(0).uploaded == 500;
}

void forceCtag(const QString& folder)
{
    QFile file(folder + QStringLiteral(".state.json"));
    file.open(QIODevice::ReadOnly);
    QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Only this key changes; the rest of the saved state goes back as it was read.
    state.insert(QStringLiteral("syncCollection"), false);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

void unchangedRound(benchmark::State& state, const QString& collection, bool syncCollection)
{
    // Counted from the end, the trailing slash leaves an empty last field, so -2 picks "ctag" out
    // of "/bench/ctag/".
    const QString folder = home->filePath(collection.section(u'/', -2, -2));
    // The library may call a benchmark function several times while it looks for an iteration
    // count; with the folder already there, the upload is skipped.
    if (!QFileInfo::exists(folder) && !prepare(collection, folder)) {
        state.SkipWithError("could not put 500 to-dos on the server");
        return;
    }
    if (!syncCollection)
        forceCtag(folder);
    // The first round after the upload takes in the server's own tags; measured are the ones after.
    runAccountRound(roundFor(collection, folder), server->certificates());
    AccountRoundResult result;
    for (auto _ : state)
        result = runAccountRound(roundFor(collection, folder), server->certificates());
    // The counters describe the last timed round alone; "failed" is 1 or 0.
    state.counters["requests"] = result.requests;
    state.counters["items_fetched"] = result.itemsFetched;
    state.counters["failed"] = result.failure != DavFailure::None;
}

void BM_UnchangedRound_SyncCollection(benchmark::State& state)
{
    unchangedRound(state, QStringLiteral("/bench/sync-collection/"), true);
}
void BM_UnchangedRound_CtagAndEtags(benchmark::State& state)
{
    unchangedRound(state, QStringLiteral("/bench/ctag/"), false);
}
BENCHMARK(BM_UnchangedRound_SyncCollection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRound_CtagAndEtags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Cleared so that requests to the server started here do not go through a proxy named in the
    // environment.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);
    QTemporaryDir dir;
    RadicaleServer radicale;
    home = &dir;
    server = &radicale;
    radicale.addUser(user, password);
    if (!radicale.start()) {
        std::fprintf(stderr, "radicale: %s\n", qPrintable(radicale.errorString()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
