// Callers working on one year at once, through a real server on 127.0.0.1:
// each writes a batch of cells of its organisation's table, reads the table
// back and recalculates the summary report's table (a read of every
// organisation and a write of the report's values), over and over. Reports
// the 50th and 99th percentile latency of each kind of request, and counts
// answers of 503 and bodies that say "database is locked" (both must stay 0).
//
// BM_Bare: the same writes and reads from as many threads straight on SQLite
// (one connection per thread, WAL and a busy time-out), for the ratio.
// BM_Server/1 is a single caller beside it; BM_Server/20 twenty callers.
//   ORVANTA_SHARED_YEAR_SECONDS=20 shared_year_bench   (shorter than 2 minutes)
#include "support/json_value.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int runSeconds()
{
    const char *env = std::getenv("ORVANTA_SHARED_YEAR_SECONDS");
    return env ? std::max(1, std::atoi(env)) : 120;
}

struct Latencies {
    std::vector<double> writes, reads, recalculations;
    long status503 = 0;
    long locked = 0;
    long otherFailures = 0;

    void merge(const Latencies &o)
    {
        writes.insert(writes.end(), o.writes.begin(), o.writes.end());
        reads.insert(reads.end(), o.reads.begin(), o.reads.end());
        recalculations.insert(recalculations.end(), o.recalculations.begin(), o.recalculations.end());
        status503 += o.status503;
        locked += o.locked;
        otherFailures += o.otherFailures;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(benchmark::State &state, const Latencies &l, double seconds)
{
    state.SetIterationTime(seconds);
    const double operations = double(l.writes.size() + l.reads.size() + l.recalculations.size());
    state.counters["ops_per_s"] = operations / seconds;
    state.counters["write_p50_ms"] = percentile(l.writes, 0.50);
    state.counters["write_p99_ms"] = percentile(l.writes, 0.99);
    state.counters["read_p50_ms"] = percentile(l.reads, 0.50);
    state.counters["read_p99_ms"] = percentile(l.reads, 0.99);
    if (!l.recalculations.empty()) {
        state.counters["recalc_p50_ms"] = percentile(l.recalculations, 0.50);
        state.counters["recalc_p99_ms"] = percentile(l.recalculations, 0.99);
    }
    state.counters["status_503"] = double(l.status503);
    state.counters["database_locked"] = double(l.locked);
    state.counters["other_failures"] = double(l.otherFailures);
}

// A batch of ten cells of one caller's own rows.
std::string changesBody(int caller, int round)
{
    JsonValue changes = JsonValue::array();
    for (int i = 0; i < 10; ++i)
        changes.push_back(
            JsonValue::object({{"column", 4 + i % 3}, {"row", 100 + caller * 20 + i}, {"value", round * 10 + i}}));
    return JsonValue::object({{"changes", changes}}).dump();
}

void BM_Server(benchmark::State &state)
{
    const int callers = int(state.range(0));
    const int seconds = runSeconds();
    std::optional<FixtureYear> year;
    auto root = std::make_shared<QString>();
    HttpTestServer::Options options;
    options.prepareRoot = [&year, root](const QString &appRoot) {
        *root = QDir(appRoot).filePath(QStringLiteral("database"));
        year.emplace(FixtureYear::create(QDir(*root).filePath(QStringLiteral("2025")), 2025));
    };
    options.adjustSettings = [root](AppRuntimeConfig &config) {
        config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *root}};
        config.activeDatabasePath = *root;
    };
    options.workerThreads = 64;
    HttpTestServer server(options);
    const auto headers = HttpTestServer::bearer(server.loginAsManager());
    const std::string table = "/api/v1/form-data-entry/tables/" + std::to_string(year->ids().tableF11_1000);
    const std::string cells = table + "/cells?hospitalId=" + std::to_string(year->ids().orgNorthHospital);
    const std::string recalculate = "/api/v1/form-data-entry/summary-reports/" + std::to_string(year->ids().summaryReport)
                                    + "/tables/" + std::to_string(year->ids().tableF11_1000) + "/recalculate";

    for (auto _ : state) {
        std::vector<Latencies> perCaller(static_cast<size_t>(callers));
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_keep_alive(true);
                // As the program's own client does: a body sent after its
                // headers would otherwise wait for the server's delayed ACK.
                client.set_tcp_nodelay(true);
                client.set_connection_timeout(5);
                client.set_read_timeout(60);
                Latencies &mine = perCaller[size_t(c)];
                const auto count = [&](const httplib::Result &r) {
                    if (!r) {
                        ++mine.otherFailures;
                        return;
                    }
                    if (r->status == 503)
                        ++mine.status503;
                    if (r->body.find("database is locked") != std::string::npos)
                        ++mine.locked;
                    else if (r->status != 200 && r->status != 503)
                        ++mine.otherFailures;
                };
                for (int round = 0; Clock::now() < until; ++round) {
                    auto start = Clock::now();
                    count(client.Patch(cells.c_str(), headers, changesBody(c, round), "application/json"));
                    mine.writes.push_back(msSince(start));
                    start = Clock::now();
                    count(client.Get(cells.c_str(), headers));
                    mine.reads.push_back(msSince(start));
                    if (round % 4 == 0) {
                        start = Clock::now();
                        count(client.Post(recalculate.c_str(), headers, "", "application/json"));
                        mine.recalculations.push_back(msSince(start));
                    }
                }
            });
        for (auto &t : threads)
            t.join();
        Latencies all;
        for (const Latencies &l : perCaller)
            all.merge(l);
        report(state, all, seconds);
    }
}

// The same batches and reads straight on SQLite, one connection per thread.
void BM_Bare(benchmark::State &state)
{
    const int callers = int(state.range(0));
    const int seconds = runSeconds();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("data0.db")).toStdString();
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; CREATE TABLE \"data\" (hospital_id INTEGER NOT NULL, year INTEGER NOT "
                     "NULL, table_id INTEGER NOT NULL, \"column\" INTEGER NOT NULL, \"row\" INTEGER NOT NULL, data REAL "
                     "NOT NULL, PRIMARY KEY (hospital_id, year, table_id, \"column\", \"row\"))",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        std::vector<Latencies> perCaller(static_cast<size_t>(callers));
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c)
            threads.emplace_back([&, c] {
                sqlite3 *db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_busy_timeout(db, 8000);
                sqlite3_stmt *put = nullptr, *get = nullptr;
                sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO \"data\" VALUES (1, 2025, 1, ?, ?, ?)", -1, &put, nullptr);
                sqlite3_prepare_v2(db, "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = 1 AND "
                                       "year = 2025 AND table_id = 1", -1, &get, nullptr);
                Latencies &mine = perCaller[size_t(c)];
                for (int round = 0; Clock::now() < until; ++round) {
                    auto start = Clock::now();
                    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                    for (int i = 0; ok && i < 10; ++i) {
                        sqlite3_bind_int(put, 1, 4 + i % 3);
                        sqlite3_bind_int(put, 2, 100 + c * 20 + i);
                        sqlite3_bind_double(put, 3, round * 10 + i);
                        ok = sqlite3_step(put) == SQLITE_DONE;
                        sqlite3_reset(put);
                    }
                    ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
                    if (!ok)
                        ++mine.locked;
                    mine.writes.push_back(msSince(start));
                    start = Clock::now();
                    while (sqlite3_step(get) == SQLITE_ROW) {
                    }
                    sqlite3_reset(get);
                    mine.reads.push_back(msSince(start));
                }
                sqlite3_finalize(put);
                sqlite3_finalize(get);
                sqlite3_close(db);
            });
        for (auto &t : threads)
            t.join();
        Latencies all;
        for (const Latencies &l : perCaller)
            all.merge(l);
        report(state, all, seconds);
    }
}

} // namespace

BENCHMARK(BM_Bare)->Arg(1)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Server)->Arg(1)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
