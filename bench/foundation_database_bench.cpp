// Opening a year pair, writing and reading cells through LocalDatabase,
// each paired rep by rep with a bare sqlite3 loop on the same file (the one
// or the other first in turn): the layer should stay within 1.3x of it.

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "core/database/year_sqlite_databases.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using bench_report::median;

// Cells are laid out row by row from one running index i: column i % 20, row i / 20. Index 45
// becomes column 5, row 2, and the 100,000 cells fill 5,000 rows with no column and row pair
// repeated.
constexpr int cellCount = 100000;
constexpr int columnsPerRow = 20;

// One migrated year for the whole program run.
struct BenchYear {
    // Declared first, so the directory exists before the constructor body creates the year in it
    // and is removed only after the two paths are gone.
    QTemporaryDir dir;
    QString mainPath;
    QString dataPath;
    BenchYear()
    {
        FixtureYear year = FixtureYear::createEmpty(dir.filePath("2025"));
        mainPath = year.mainPath();
        dataPath = year.userDataPath();
        // Only the paths outlive the constructor. The fixture's own handles are closed here, so
        // each benchmark opens the files itself.
        year.close();
    }
};

// The year is built on the first call and shared by the benchmarks that follow, so cells written
// by one are still in the file when the next starts. A benchmark that needs a known content must
// clear the table first.
BenchYear &benchYear()
{
    static BenchYear year;
    return year;
}

// A plain char array, because the same text goes straight to sqlite3_prepare_v2 and, through
// fromLatin1, to LocalDatabase. Both sides must bind the six values in this column order.
const char insertSql[] =
    "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)";

// Every rep writes the same keys, so the table is emptied before each one. The callers do this
// before they start their clock, which keeps the delete out of the figures.
void clearCells(LocalDatabase &db)
{
    db.execute("DELETE FROM \"data\"");
}


double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs ours and the bare in turn, rep by rep (the one or the other first),
// each timed on its own; the figures are medians, the ratio theirs.
template <typename Ours, typename Bare>
void paired(benchmark::State &state, Ours &&ours, Bare &&bare)
{
    // Each callable returns its own elapsed milliseconds, so it decides what lies outside its
    // clock, such as clearing the table.
    std::vector<double> oursMs, bareMs;
    bench_report::Turns turns;
    for (auto _ : state) {
        turns.run([&] { oursMs.push_back(ours()); }, [&] { bareMs.push_back(bare()); });
        // Google Benchmark takes manual time in seconds, so 250 ms is passed as 0.25. back() is
        // this rep's own figure whichever side ran first, and the bare time reaches the report
        // only through the counters.
        state.SetIterationTime(oursMs.back() / 1e3);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["bare_ms"] = median(bareMs);
    bench_report::setRatio(state, median(oursMs), median(bareMs));
}

// Both files opened (migrations checked, settings applied) and closed;
// bare, sqlite3 opening and closing the same two files.
void BM_OpenYearPair(benchmark::State &state)
{
    BenchYear &year = benchYear();
    paired(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            // Braced initialisation evaluates left to right, so the main database is opened before
            // the user data one. Closing below goes in the reverse order, and both closes fall
            // inside the timed span.
            YearSqliteDatabases pair{SqliteLocalDatabaseFactory(year.mainPath).open(),
                                     openUserFormDataDatabase(year.dataPath, false)};
            benchmark::DoNotOptimize(pair.main.get());
            pair.userFormData->close();
            pair.main->close();
            return msSince(start);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            for (const QString &path : {year.mainPath, year.dataPath}) {
                sqlite3 *db = nullptr;
                sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
                // SQLite keeps foreign_keys per connection, not in the file, so it has to be set
                // again after each open.
                sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
            return msSince(start);
        });
}
BENCHMARK(BM_OpenYearPair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// 100,000 cells written in one transaction through LocalDatabase (one
// statement at a time, argument 0, or as one batch, argument 1), beside the
// bare prepared insert in sqlite3 on the same file.
void BM_WriteCells(benchmark::State &state)
{
    const bool batched = state.range(0) == 1;
    auto db = openUserFormDataDatabase(benchYear().dataPath, false);
    const QString sql = QString::fromLatin1(insertSql);
    sqlite3 *bare = nullptr;
    // Two connections to one file stay open through all reps. SQLite lets one connection write at
    // a time, so each side must have ended its transaction before the other starts writing.
    sqlite3_open_v2(benchYear().dataPath.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(bare, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Prepared once, outside the clock, so the bare loop pays only for binding, stepping and
    // resetting. The length -1 makes SQLite read up to the terminating zero.
    sqlite3_prepare_v2(bare, insertSql, -1, &stmt, nullptr);
    bool failed = false;
    paired(
        state,
        [&] {
            clearCells(*db);
            const auto start = std::chrono::steady_clock::now();
            if (batched) {
                // The batch is built after the clock starts, so the cost of making 100,000 value
                // lists counts towards the batched figure.
                QList<QVariantList> batch;
                batch.reserve(cellCount);
                for (int i = 0; i < cellCount; ++i)
                    batch.append({qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
                db->transaction([&](LocalDatabase &tx) { tx.executeBatch(sql, batch); });
            } else {
                db->transaction([&](LocalDatabase &tx) {
                    for (int i = 0; i < cellCount; ++i)
                        tx.execute(sql, {qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
                });
            }
            return msSince(start);
        },
        [&] {
            // The delete goes through the other connection and has to be complete before BEGIN
            // IMMEDIATE below can take the write lock.
            clearCells(*db);
            const auto start = std::chrono::steady_clock::now();
            sqlite3_exec(bare, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = 0; i < cellCount; ++i) {
                sqlite3_bind_int64(stmt, 1, 7);
                sqlite3_bind_int64(stmt, 2, 2025);
                sqlite3_bind_int64(stmt, 3, 3);
                sqlite3_bind_int64(stmt, 4, i % columnsPerRow);
                sqlite3_bind_int64(stmt, 5, i / columnsPerRow);
                sqlite3_bind_double(stmt, 6, i * 0.5);
                // The flag stays set after the first failure, and || then no longer calls
                // sqlite3_step for the remaining cells. The benchmark is marked as failed after
                // the loop.
                failed = failed || sqlite3_step(stmt) != SQLITE_DONE;
                // A stepped statement must be reset before its parameters can be bound again for
                // the next cell.
                sqlite3_reset(stmt);
            }
            sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr);
            return msSince(start);
        });
    if (failed)
        state.SkipWithError("insert failed");
    state.SetItemsProcessed(state.iterations() * cellCount);
    // The statement goes before its connection: sqlite3_close refuses to close while a prepared
    // statement is still alive.
    sqlite3_finalize(stmt);
    sqlite3_close(bare);
    db->close();
}
BENCHMARK(BM_WriteCells)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Reading one organisation's 100,000 cells back as rows, beside the bare
// prepared select in sqlite3.
void BM_ReadCells(benchmark::State &state)
{
    auto db = openUserFormDataDatabase(benchYear().dataPath, false);
    // The write benchmark may have left its cells in the shared file. After clearing and one
    // batch, the query matches exactly cellCount rows, and since reading changes nothing, one fill
    // serves all reps.
    clearCells(*db);
    QList<QVariantList> batch;
    for (int i = 0; i < cellCount; ++i)
        batch.append({qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
    db->transaction([&](LocalDatabase &tx) { tx.executeBatch(QString::fromLatin1(insertSql), batch); });
    const QString sql = QStringLiteral(
        "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?");
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(benchYear().dataPath.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(bare, "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?",
                       -1, &stmt, nullptr);
    paired(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            // The whole result is held in rows before the sum starts, and both the query and the
            // walk over the rows are timed. Either side should sum to 2,499,975,000, half the sum
            // of 0 to 99,999.
            const SqlRows rows = db->rawQuery(sql, {qint64(7), 2025, qint64(3)});
            double sum = 0;
            for (const SqlRow &row : rows)
                sum += row.value(2).toDouble();
            benchmark::DoNotOptimize(sum);
            return msSince(start);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            sqlite3_bind_int64(stmt, 1, 7);
            sqlite3_bind_int64(stmt, 2, 2025);
            sqlite3_bind_int64(stmt, 3, 3);
            double sum = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // The sum needs only the third column. The other two are fetched as well, so that
                // the bare loop also pays for reading all three columns of each row.
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1));
                sum += sqlite3_column_double(stmt, 2);
            }
            // Stepping has reached the end here; the reset lets the next rep bind and run the
            // statement again.
            sqlite3_reset(stmt);
            benchmark::DoNotOptimize(sum);
            return msSince(start);
        });
    state.SetItemsProcessed(state.iterations() * cellCount);
    sqlite3_finalize(stmt);
    sqlite3_close(bare);
    db->close();
}
BENCHMARK(BM_ReadCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
