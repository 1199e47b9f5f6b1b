// Summary recalculation over a generated year: 10 territories of 100
// organisations (1,000 leaves), each with ORVANTA_SUMMARY_CELLS cells
// (default 20,000: 20 M rows of table data). One summary over the whole
// tree, then 10 summaries (one territory each) in turn, against a bare
// INSERT … SELECT SUM … GROUP BY through the sqlite3 C API on a connection
// of its own to the same file, with the leaf ids written into the SQL.
// Ours and the bare take turns rep by rep (the one or the other first).
// Counters: peak_MB is the process's peak resident set during a run (reset
// before each run, ours and bare apart); ratio is ours over bare, medians.
//
// BM_HealthWhileRecalculating: a real server on 127.0.0.1 over the same kind
// of year recalculates a whole-tree summary again and again while a client
// asks GET /api/v1/health; p50 and p99 of those answers, beside the same
// requests to an idle server.
//
//   ORVANTA_SUMMARY_CELLS=2000 summary_reports_bench   (2 M rows)
#include "core/database/local_database.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTerritories = 10;
constexpr int kPerTerritory = 100;

int cellsPerLeaf()
{
    const char *env = std::getenv("ORVANTA_SUMMARY_CELLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 20000;
}

struct Tree {
    QList<qint64> territories;
    std::map<qint64, QList<qint64>> leaves; // by territory
    QList<qint64> allLeaves;
};

// Territories and organisations, and every organisation's cells: 400 cells
// to a table (20 columns × 20 rows), values that do not cancel.
Tree fill(LocalDatabase &main, LocalDatabase &data, int year, int cells)
{
    Tree tree;
    main.transaction([&](LocalDatabase &tx) {
        for (int t = 0; t < kTerritories; ++t) {
            const qint64 territory = tx.rawInsert(
                QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, NULL, 0, ?)"),
                {QStringLiteral("Территория %1").arg(t + 1), t});
            tree.territories.append(territory);
            for (int o = 0; o < kPerTerritory; ++o) {
                const qint64 leaf = tx.rawInsert(
                    QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, ?, 0, ?)"),
                    {QStringLiteral("Организация %1.%2").arg(t + 1).arg(o + 1), territory, o});
                tree.leaves[territory].append(leaf);
                tree.allLeaves.append(leaf);
            }
        }
    });
    const qint64 first = tree.allLeaves.first();
    const qint64 last = tree.allLeaves.last();
    data.execute(QStringLiteral("PRAGMA journal_mode = OFF"));
    data.transaction([&](LocalDatabase &tx) {
        tx.execute(QStringLiteral("WITH RECURSIVE h(id) AS (SELECT ?1 UNION ALL SELECT id + 1 FROM h WHERE id < ?2), "
                                  "c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n + 1 < ?3) "
                                  "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                                  "SELECT h.id, ?4, 1 + c.n / 400, 1 + c.n % 20, 1 + (c.n / 20) % 20, "
                                  "((h.id * 7 + c.n) % 97) * 0.5 + 1 FROM h CROSS JOIN c"),
                   {first, last, cells, year});
    });
    data.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    return tree;
}

struct Year {
    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
    Tree tree;
    QList<qint64> territoryReports;
    qint64 wholeReport = 0;
};

// Built on first use, removed (with its files) when the program ends.
std::unique_ptr<Year> shared;

Year &sharedYear()
{
    if (!shared) {
        auto made = std::make_unique<Year>();
        made->year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(made->dir.path()));
        made->tree = fill(made->year->main(), made->year->userData(), 2025, cellsPerLeaf());
        made->wholeReport = made->year->addSummaryReport(QStringLiteral("Вся область"), made->tree.territories);
        for (qint64 t : made->tree.territories)
            made->territoryReports.append(made->year->addSummaryReport(QStringLiteral("Территория"), {t}));
        shared = std::move(made);
    }
    return *shared;
}

long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

// The peak resident set starts again from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The bare form: one connection of its own, the ids in the text.
void bareRecalculate(sqlite3 *db, qint64 report, const QList<qint64> &leaves)
{
    std::string in;
    for (qint64 id : leaves)
        in += (in.empty() ? "" : ",") + std::to_string(id);
    const std::string sql =
        "BEGIN; DELETE FROM summary_data WHERE summary_report_id = " + std::to_string(report) +
        " AND report_id = 0 AND year = 2025; INSERT INTO summary_data (summary_report_id, report_id, year, table_id, "
        "\"column\", \"row\", data) SELECT " +
        std::to_string(report) +
        ", 0, 2025, table_id, \"column\", \"row\", s FROM (SELECT table_id, \"column\", \"row\", SUM(data) AS s FROM "
        "\"data\" WHERE hospital_id IN (" +
        in + ") AND year = 2025 GROUP BY table_id, \"column\", \"row\") WHERE s <> 0 AND ABS(s) >= 1e-12; COMMIT;";
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bare: %s\n", error ? error : "?");
        sqlite3_free(error);
        std::abort();
    }
}

sqlite3 *openBare(const Year &y)
{
    sqlite3 *db = nullptr;
    sqlite3_open(y.year->userDataPath().toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 10000);
    return db;
}


// Ours and the bare in turn, rep by rep (the one or the other first), each
// timed and its peak memory taken on its own; medians and their ratio.
template <typename Ours, typename Bare>
void paired(benchmark::State &state, Ours &&ours, Bare &&bare)
{
    std::vector<double> oursMs, bareMs, oursPeak, barePeak;
    const auto timed = [](auto &&run, std::vector<double> &ms, std::vector<double> &peak) {
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        peak.push_back(double(statusKb("VmHWM")) / 1024.0);
    };
    bench_report::Turns turns;
    for (auto _ : state) {
        turns.run([&] { timed(ours, oursMs, oursPeak); }, [&] { timed(bare, bareMs, barePeak); });
        state.SetIterationTime(oursMs.back() / 1e3);
    }
    state.counters["ours_ms"] = bench_report::median(oursMs);
    state.counters["bare_ms"] = bench_report::median(bareMs);
    state.counters["peak_MB"] = bench_report::median(oursPeak);
    state.counters["bare_peak_MB"] = bench_report::median(barePeak);
    bench_report::setRatio(state, bench_report::median(oursMs), bench_report::median(bareMs));
}

void BM_WholeTree(benchmark::State &state)
{
    Year &y = sharedYear();
    LocalSummaryReportsRepository repo(y.year->databases().main, y.year->databases().userFormData);
    sqlite3 *db = openBare(y);
    paired(
        state, [&] { repo.recalculate(y.wholeReport, 2025); },
        [&] { bareRecalculate(db, y.wholeReport, y.tree.allLeaves); });
    state.counters["rows"] = double(y.tree.allLeaves.size()) * cellsPerLeaf();
    sqlite3_close(db);
}

void BM_TenInTurn(benchmark::State &state)
{
    Year &y = sharedYear();
    LocalSummaryReportsRepository repo(y.year->databases().main, y.year->databases().userFormData);
    sqlite3 *db = openBare(y);
    paired(
        state,
        [&] {
            for (qint64 report : y.territoryReports)
                repo.recalculate(report, 2025);
        },
        [&] {
            for (int i = 0; i < y.territoryReports.size(); ++i)
                bareRecalculate(db, y.territoryReports[i], y.tree.leaves.at(y.tree.territories[i]));
        });
    sqlite3_close(db);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

std::vector<double> healthLatencies(int port, const std::atomic<bool> &stop, int atLeast)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> out;
    while (!stop || int(out.size()) < atLeast) {
        const auto s = std::chrono::steady_clock::now();
        auto r = client.Get("/api/v1/health");
        out.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
        if (!r || r->status != 200)
            std::abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a client's pace, not a flood
        if (int(out.size()) >= atLeast && stop)
            break;
    }
    return out;
}

void BM_HealthWhileRecalculating(benchmark::State &state)
{
    HttpTestServer::Options options;
    qint64 report = 0;
    options.prepareRoot = [&report](const QString &root) {
        FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
        const Tree tree = fill(year.main(), year.userData(), 2025, cellsPerLeaf());
        report = year.addSummaryReport(QStringLiteral("Вся область"), tree.territories);
        year.close();
    };
    HttpTestServer server(options);
    const auto manager = HttpTestServer::bearer(server.loginAsManager());
    const std::string path = "/api/v1/summary-reports/" + std::to_string(report) + "/recalculate";
    for (auto _ : state) {
        std::atomic<bool> idleStop{true};
        const std::vector<double> idle = healthLatencies(server.port(), idleStop, 200);

        std::atomic<bool> stop{false};
        std::atomic<int> recalculations{0};
        std::thread worker([&] {
            // A whole-tree recalculation of the full year takes longer than
            // the harness's request time-out.
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(1800);
            for (int i = 0; i < 3; ++i) {
                const auto r = client.Post(path.c_str(), manager, std::string(), "application/json");
                if (!r || r->status != 200) {
                    std::fprintf(stderr, "recalculate: %d\n", r ? r->status : -1);
                    std::abort();
                }
                ++recalculations;
            }
            stop = true;
        });
        const std::vector<double> busy = healthLatencies(server.port(), stop, 50);
        worker.join();
        state.counters["idle_p50_ms"] = percentile(idle, 0.5);
        state.counters["idle_p99_ms"] = percentile(idle, 0.99);
        state.counters["busy_p50_ms"] = percentile(busy, 0.5);
        state.counters["busy_p99_ms"] = percentile(busy, 0.99);
        state.counters["busy_requests"] = double(busy.size());
        state.counters["recalculations"] = double(recalculations.load());
    }
}

} // namespace

BENCHMARK(BM_WholeTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TenInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_HealthWhileRecalculating)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_report::addLoadContext();
    benchmark::RunSpecifiedBenchmarks();
    bench_report::printLoadAtEnd();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
