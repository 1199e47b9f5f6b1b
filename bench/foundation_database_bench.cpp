// Opening a year pair and writing cells through LocalDatabase, beside a bare
// sqlite3 loop on the same file: the layer should stay within 1.3x of it.

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "core/database/year_sqlite_databases.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int cellCount = 100000;
constexpr int columnsPerRow = 20;

// One migrated year for the whole program run.
struct BenchYear {
    QTemporaryDir dir;
    QString mainPath;
    QString dataPath;
    BenchYear()
    {
        FixtureYear year = FixtureYear::createEmpty(dir.filePath("2025"));
        mainPath = year.mainPath();
        dataPath = year.userDataPath();
        year.close();
    }
};

BenchYear &benchYear()
{
    static BenchYear year;
    return year;
}

const char insertSql[] =
    "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)";

void clearCells(LocalDatabase &db)
{
    db.execute("DELETE FROM \"data\"");
}

void BM_OpenYearPair(benchmark::State &state)
{
    BenchYear &year = benchYear();
    for (auto _ : state) {
        YearSqliteDatabases pair{SqliteLocalDatabaseFactory(year.mainPath).open(),
                                 openUserFormDataDatabase(year.dataPath, false)};
        benchmark::DoNotOptimize(pair.main.get());
        pair.userFormData->close();
        pair.main->close();
    }
}
BENCHMARK(BM_OpenYearPair)->Unit(benchmark::kMillisecond);

void BM_WriteCellsLocalDatabase(benchmark::State &state)
{
    auto db = openUserFormDataDatabase(benchYear().dataPath, false);
    const QString sql = QString::fromLatin1(insertSql);
    for (auto _ : state) {
        state.PauseTiming();
        clearCells(*db);
        state.ResumeTiming();
        db->transaction([&](LocalDatabase &tx) {
            for (int i = 0; i < cellCount; ++i)
                tx.execute(sql, {qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
        });
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    db->close();
}
BENCHMARK(BM_WriteCellsLocalDatabase)->Unit(benchmark::kMillisecond);

void BM_WriteCellsLocalDatabaseBatch(benchmark::State &state)
{
    auto db = openUserFormDataDatabase(benchYear().dataPath, false);
    const QString sql = QString::fromLatin1(insertSql);
    for (auto _ : state) {
        state.PauseTiming();
        clearCells(*db);
        state.ResumeTiming();
        QList<QVariantList> batch;
        batch.reserve(cellCount);
        for (int i = 0; i < cellCount; ++i)
            batch.append({qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
        db->transaction([&](LocalDatabase &tx) { tx.executeBatch(sql, batch); });
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    db->close();
}
BENCHMARK(BM_WriteCellsLocalDatabaseBatch)->Unit(benchmark::kMillisecond);

void BM_WriteCellsBareSqlite(benchmark::State &state)
{
    auto cleaner = openUserFormDataDatabase(benchYear().dataPath, false);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(benchYear().dataPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, insertSql, -1, &stmt, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        clearCells(*cleaner);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < cellCount; ++i) {
            sqlite3_bind_int64(stmt, 1, 7);
            sqlite3_bind_int64(stmt, 2, 2025);
            sqlite3_bind_int64(stmt, 3, 3);
            sqlite3_bind_int64(stmt, 4, i % columnsPerRow);
            sqlite3_bind_int64(stmt, 5, i / columnsPerRow);
            sqlite3_bind_double(stmt, 6, i * 0.5);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    cleaner->close();
}
BENCHMARK(BM_WriteCellsBareSqlite)->Unit(benchmark::kMillisecond);

// Reading one organisation's 100,000 cells back as rows.
void BM_ReadCellsLocalDatabase(benchmark::State &state)
{
    auto db = openUserFormDataDatabase(benchYear().dataPath, false);
    clearCells(*db);
    QList<QVariantList> batch;
    for (int i = 0; i < cellCount; ++i)
        batch.append({qint64(7), 2025, qint64(3), i % columnsPerRow, i / columnsPerRow, i * 0.5});
    db->transaction([&](LocalDatabase &tx) { tx.executeBatch(QString::fromLatin1(insertSql), batch); });
    const QString sql = QStringLiteral(
        "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?");
    for (auto _ : state) {
        const SqlRows rows = db->rawQuery(sql, {qint64(7), 2025, qint64(3)});
        double sum = 0;
        for (const SqlRow &row : rows)
            sum += row.value(2).toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    db->close();
}
BENCHMARK(BM_ReadCellsLocalDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadCellsBareSqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(benchYear().dataPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, 7);
        sqlite3_bind_int64(stmt, 2, 2025);
        sqlite3_bind_int64(stmt, 3, 3);
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1));
            sum += sqlite3_column_double(stmt, 2);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_ReadCellsBareSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
