// Structure import of a form whose values fill four user-data files, and the
// structure hash of a large form, each beside the bare statements on the same
// files. Data are generated at start; ORVANTA_BENCH_ORGS scales the year
// (default 250 organisations per file: about 540,000 rows of "data" per file;
// 1,000 gives the 2 million of a large region).

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"
#include "features/report_forms/data/local_form_data_wipe_backup.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "core/utils/app_error.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <malloc.h>

namespace {

// These sizes fix the row counts: 30 tables × 12 rows × 6 columns make 2,160 cells for one
// organisation, so 250 organisations give 540,000 rows of "data" in one file. The ten summary
// reports add 21,600 rows of summary_data to each file.
constexpr int kYear = 2025;
constexpr int kTables = 30;
constexpr int kFixedRows = 2, kFixedColumns = 2, kDataRows = 12, kDataColumns = 6;
constexpr int kFiles = 4;
constexpr int kSummaryReports = 10;

int organisations()
{
    const char *v = std::getenv("ORVANTA_BENCH_ORGS");
    // atoi gives 0 for text that is not a number, and max raises it to 1, so a malformed value
    // yields one organisation per file and not the default of 250.
    return v ? std::max(1, std::atoi(v)) : 250;
}

AxisMutationStructureOps op(FormulaAxisKind axis, FormulaAxisMutationOp kind, qint64 pivot, qint64 count, qint64 delta = 0)
{
    AxisMutationStructureOps o;
    o.axis = axis;
    o.operation = kind;
    o.schemaPivot = pivot;
    o.count = count;
    o.moveDelta = delta;
    o.normalizeTitles();
    return o;
}

// A year: one form of 30 tables, four user-data files filled for every
// organisation and ten summary reports; pristine copies of the files are
// kept so each run starts from the same values.
struct ImportYear {
    // Declared first and so destroyed last: every path below lies in this directory, which is
    // removed together with the fixture.
    QTemporaryDir dir;
    QString yearDir;
    // In order of creation, so tableIds[t] is the table named "(1000 + t × 100)". The shift
    // benchmarks pair it by position with map.tables[t], which therefore must keep the same order.
    QList<qint64> tableIds;
    qint64 formId = 0;
    FormDataMigrationMap map;
    FrsFormData target;
    // Counts the rows of "data" alone; summary_data is added separately where a figure needs it.
    qint64 rowsPerFile = 0;

    // The order matters: the structure is written and closed, the data files are filled through
    // raw sqlite3, the map and its hashes are taken from the stored form, and only then is
    // everything copied as pristine.
    ImportYear()
    {
        yearDir = dir.filePath(QStringLiteral("%1").arg(kYear));
        FixtureYear year = FixtureYear::createEmpty(yearDir, kYear);
        formId = year.addForm(QStringLiteral("Ф30"), QStringLiteral("Большая форма"), 0);
        for (int t = 0; t < kTables; ++t) {
            // Columns come before rows in these arguments: 2 fixed columns and 2 fixed rows, then
            // the totals, 8 columns and 14 rows.
            const qint64 id = year.addTable(formId, QStringLiteral("(%1)").arg(1000 + t * 100), QStringLiteral("Т"),
                                            kFixedColumns, kFixedRows, kFixedColumns + kDataColumns, kFixedRows + kDataRows);
            tableIds.append(id);
            for (int r = 1; r <= kDataRows; ++r)
                year.addTitle(id, kFixedRows + r, 1, kFixedRows + r, 1, QStringLiteral("строка %1").arg(r));
            for (int c = 1; c <= kDataColumns; ++c)
                year.addTitle(id, 1, kFixedColumns + c, 1, kFixedColumns + c, QStringLiteral("графа %1").arg(c));
        }
        const int orgs = organisations();
        for (int i = 0; i < orgs * kFiles; ++i)
            year.addAdministration(QStringLiteral("Организация %1").arg(i), std::nullopt, 1, i);
        for (int s = 0; s < kSummaryReports; ++s)
            year.addSummaryReport(QStringLiteral("Свод %1").arg(s), {});
        year.close();
        for (int f = 0; f < kFiles; ++f)
            fill(QDir(yearDir).filePath(QStringLiteral("data%1.db").arg(f)), f, orgs);
        rowsPerFile = qint64(orgs) * kTables * kDataRows * kDataColumns;

        // Ten operations on five tables.
        for (int t = 0; t < 5; ++t) {
            // Pivots are schema indexes that include the fixed part: two rows are inserted at row
            // 5 and one column is removed at column 4.
            map.tables.append({QStringLiteral("(%1)").arg(1000 + t * 100),
                               {op(FormulaAxisKind::row, FormulaAxisMutationOp::insert, kFixedRows + 3, 2),
                                op(FormulaAxisKind::col, FormulaAxisMutationOp::remove, kFixedColumns + 2, 1)}});
        }
        auto main = openMain();
        LocalReportFormsRepository repo(main);
        FrsFormData form = repo.exportForm(formId);
        for (int t = 0; t < 5; ++t) {
            FrsTableData &table = form.tables[t];
            // The target's size must agree with the operations above: 14 rows plus two make 16,
            // and 8 columns less one make 7.
            table.rows.append({kFixedRows + kDataRows + 1, 15, false, {}, {}});
            table.rows.append({kFixedRows + kDataRows + 2, 15, false, {}, {}});
            table.columns.removeLast();
        }
        target = form;
        map.formName = QStringLiteral("Ф30");
        // Taken after the edits, so it describes the target, while fromHash describes the form
        // still stored in main.db. Changing the target below this line would leave the map with a
        // hash of another structure.
        map.toHash = hashFormStructureFromFrs(target);
        map.fromHash = *FormStructureHashService(*main).readOrComputeFormHash(formId);
        main->close();
        snapshot();
    }

    // Each call opens a connection of its own. The caller must close it before the next restore(),
    // which deletes main.db and copies it anew.
    std::shared_ptr<LocalDatabase> openMain() const
    {
        return SqliteLocalDatabaseFactory(QDir(yearDir).filePath(QStringLiteral("main.db"))).open();
    }

    void fill(const QString &path, int file, int orgs) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // Without a rollback journal or syncs the bulk load is quick but could not survive a
        // crash, which is acceptable for files generated at each start.
        sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        // Both primary keys begin with the owner, so a filter on table_id alone cannot seek in
        // them. They also include column and row, so two cells of one owner and table may never
        // share a position, not even in the middle of a shift.
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS \"data\" (hospital_id INTEGER NOT NULL, year INTEGER NOT NULL, "
                     "table_id INTEGER NOT NULL, \"column\" INTEGER NOT NULL, \"row\" INTEGER NOT NULL, data REAL NOT NULL, "
                     "PRIMARY KEY (hospital_id, year, table_id, \"column\", \"row\"));"
                     "CREATE TABLE IF NOT EXISTS summary_data (summary_report_id INTEGER NOT NULL, report_id INTEGER NOT NULL, "
                     "year INTEGER NOT NULL, table_id INTEGER NOT NULL, \"column\" INTEGER NOT NULL, \"row\" INTEGER NOT NULL, "
                     "data REAL NOT NULL, PRIMARY KEY (summary_report_id, report_id, year, table_id, \"column\", \"row\"));",
                     nullptr, nullptr, nullptr);
        // One transaction spans all the inserts; otherwise each of the half million rows would be
        // committed on its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"data\" VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        sqlite3_stmt *summary = nullptr;
        // report_id is a literal 0, which leaves six placeholders in the same order as in the
        // statement for "data". That is what lets the one lambda below bind either statement.
        sqlite3_prepare_v2(db, "INSERT INTO summary_data VALUES (?, 0, ?, ?, ?, ?, ?)", -1, &summary, nullptr);
        auto cells = [&](sqlite3_stmt *stmt, qint64 owner) {
            for (qint64 table : tableIds)
                for (int r = 1; r <= kDataRows; ++r)
                    for (int c = 1; c <= kDataColumns; ++c) {
                        sqlite3_bind_int64(stmt, 1, owner);
                        sqlite3_bind_int(stmt, 2, kYear);
                        sqlite3_bind_int64(stmt, 3, table);
                        // Stored positions are one more than schema indexes: the first data column
                        // has schema index 3 and is stored as 4. Data columns thus occupy 4 to 9
                        // and data rows 4 to 15.
                        sqlite3_bind_int(stmt, 4, kFixedColumns + c + 1);
                        sqlite3_bind_int(stmt, 5, kFixedRows + r + 1);
                        // Since c stays below 10, the value differs for each cell of a table, from
                        // 11 at the first to 126 at the last.
                        sqlite3_bind_double(stmt, 6, r * 10 + c);
                        sqlite3_step(stmt);
                        sqlite3_reset(stmt);
                    }
        };
        // Owner numbers run on from file to file without overlap: with 250 organisations file 0
        // holds 1 to 250 and file 1 holds 251 to 500. The summary reports below use 1 to 10 in
        // every file.
        for (int o = 0; o < orgs; ++o)
            cells(insert, 1 + file * orgs + o);
        for (int s = 1; s <= kSummaryReports; ++s)
            cells(summary, s);
        // Statements are finalized before the close, because sqlite3_close refuses a connection
        // that still has any.
        sqlite3_finalize(insert);
        sqlite3_finalize(summary);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QStringList files() const { return FormUserDataAxisShift::listUserDataDbPaths(yearDir); }

    void snapshot() const
    {
        for (const QString &f : files() + QStringList{QDir(yearDir).filePath(QStringLiteral("main.db"))}) {
            // QFile::copy does not overwrite an existing file, so an old copy has to be removed
            // first.
            QFile::remove(f + QStringLiteral(".pristine"));
            QFile::copy(f, f + QStringLiteral(".pristine"));
        }
    }

    // Puts back the state snapshot() saved, undoing shifts, index changes and imports alike. No
    // connection to these files may be open, since they are deleted and replaced.
    void restore() const
    {
        for (const QString &f : files() + QStringList{QDir(yearDir).filePath(QStringLiteral("main.db"))}) {
            QFile::remove(f);
            QFile::copy(f + QStringLiteral(".pristine"), f);
        }
        // Workbooks written by an earlier run would otherwise remain, as they are not among the
        // copied files.
        QDir(QDir(yearDir).filePath(QStringLiteral("form_import_backup"))).removeRecursively();
    }

    void dropIndexes() const
    {
        for (const QString &f : files()) {
            auto db = openUserFormDataDatabase(f, false);
            db->execute(QStringLiteral("DROP INDEX IF EXISTS idx_data_table_year"));
            db->execute(QStringLiteral("DROP INDEX IF EXISTS idx_summary_data_table_year"));
            db->close();
        }
    }

    void ensureIndexes() const
    {
        for (const QString &f : files()) {
            auto db = openUserFormDataDatabase(f, false);
            // The callers do this with the timer paused, so the cost of building the indexes is
            // not part of the shift figures.
            FormUserDataAxisShift::ensureTableYearIndexes(*db);
            db->close();
        }
    }
};

} // namespace

namespace {

ImportYear &importYear()
{
    // Built on first use and shared by all the import benchmarks, which ask for it before their
    // timed loop. As they change the same files, each calls restore() before its work.
    static ImportYear year;
    return year;
}

void BM_PlanMigrate(benchmark::State &state)
{
    ImportYear &y = importYear();
    y.restore();
    auto main = y.openMain();
    LocalReportFormsRepository repo(main);
    for (auto _ : state) {
        // Clears the stored hashes, so that no iteration can profit from one saved by an earlier
        // iteration. The statement itself falls within the measured time.
        main->execute(QStringLiteral("UPDATE forms SET content_hash = NULL"));
        const FormFrsImportPlan plan = FormFrsImportService(*main, repo).planFromData(y.target, kYear, y.yearDir, {y.map});
        // The map is made to lead to a migration; any other mode would time a different path, so
        // the run is reported as an error.
        if (plan.mode != FormFrsImportMode::migrate)
            state.SkipWithError("not a migrate");
    }
    main->close();
}
BENCHMARK(BM_PlanMigrate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExcelBackup(benchmark::State &state)
{
    ImportYear &y = importYear();
    y.restore();
    auto main = y.openMain();
    int files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removed with the timer paused, so every iteration starts without the workbooks of the
        // one before.
        QDir(QDir(y.yearDir).filePath(QStringLiteral("form_import_backup"))).removeRecursively();
        state.ResumeTiming();
        files = FormDataWipeBackup(*main).writeExcelBackup(
            FormFrsImportService::defaultExcelBackupDir(QStringLiteral("Ф30"), y.yearDir, y.formId), y.formId,
            QStringLiteral("Ф30"), kYear, y.yearDir);
    }
    state.counters["workbooks"] = files;
    state.counters["rows"] = double(y.rowsPerFile * kFiles);
    main->close();
}
BENCHMARK(BM_ExcelBackup)->Unit(benchmark::kMillisecond)->Iterations(1);

// Shifting the five tables of the map in the four files.
void shiftAll(ImportYear &y)
{
    // Each table in each file gets a transaction of its own, 5 × 4 = 20 in all, and both
    // operations of the table run inside it. The file is opened and closed for each table, which
    // is part of the measured time.
    const FormUserDataAxisShift shift;
    for (int t = 0; t < y.map.tables.size(); ++t)
        for (const QString &path : y.files()) {
            auto db = openUserFormDataDatabase(path, false);
            db->transaction([&](LocalDatabase &tx) { shift.shiftUserData(tx, y.map.tables[t].second, y.tableIds[t]); });
            db->close();
        }
}

// With the default size this is 5 × (540,000 / 30 + 10 × 72) × 4 = 374,400 rows.
qint64 rowsOfShiftedTables(ImportYear &y)
{
    // Every stored row of the five tables is read or moved at least once.
    return qint64(5) * (y.rowsPerFile / kTables + kSummaryReports * kDataRows * kDataColumns) * kFiles;
}

void BM_ShiftWithoutIndex(benchmark::State &state)
{
    ImportYear &y = importYear();
    for (auto _ : state) {
        state.PauseTiming();
        y.restore();
        y.dropIndexes();
        state.ResumeTiming();
        shiftAll(y);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowsOfShiftedTables(y)), benchmark::Counter::kIsRate);
}
// The rows/s counter holds the rows of a single pass and is divided by the total time, so the rate
// is right only while the iteration count is one.
BENCHMARK(BM_ShiftWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ShiftWithIndex(benchmark::State &state)
{
    ImportYear &y = importYear();
    for (auto _ : state) {
        state.PauseTiming();
        y.restore();
        y.ensureIndexes();
        state.ResumeTiming();
        shiftAll(y);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowsOfShiftedTables(y)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShiftWithIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same statements through bare sqlite3 on the same indexed files.
void BM_BareUpdateLoop(benchmark::State &state)
{
    ImportYear &y = importYear();
    for (auto _ : state) {
        state.PauseTiming();
        y.restore();
        y.ensureIndexes();
        state.ResumeTiming();
        for (const QString &path : y.files()) {
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            for (int t = 0; t < y.map.tables.size(); ++t) {
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                const auto &ops = y.map.tables[t].second;
                for (int i = 0; i < ops.size(); ++i) {
                    // The pivot is adjusted for the operations before this one, then raised by one
                    // from schema index to stored position. If the adjusted pivot is 5, s is 6.
                    const qint64 s = AxisMutationPivotAdjuster::adjustSchemaPivot(ops[i].axis, ops[i].schemaPivot, ops.mid(0, i)) + 1;
                    const char *c = ops[i].axis == FormulaAxisKind::col ? "\"column\"" : "\"row\"";
                    const bool del = ops[i].operation == FormulaAxisMutationOp::remove;
                    // A removal deletes positions s to s + count − 1 and moves what follows down;
                    // an insertion moves everything from s up. Removing one column at s = 5
                    // deletes column 5 and gives a threshold of 6 with a shift of −1.
                    const qint64 threshold = del ? s + ops[i].count : s;
                    const qint64 shift = del ? -ops[i].count : ops[i].count;
                    for (const char *table : {"\"data\"", "summary_data"}) {
                        QByteArray sql;
                        if (del) {
                            sql = QStringLiteral("DELETE FROM %1 WHERE table_id = %2 AND %3 >= %4 AND %3 < %5")
                                      .arg(table).arg(y.tableIds[t]).arg(c).arg(s).arg(s + ops[i].count).toUtf8();
                            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
                        }
                        // The cells are first parked a million positions away. SQLite checks the
                        // primary key row by row, so moving row 6 straight to 8 would collide with
                        // the row 8 not yet moved.
                        sql = QStringLiteral("UPDATE %1 SET %3 = %3 + 1000000 WHERE table_id = %2 AND %3 >= %4")
                                  .arg(table).arg(y.tableIds[t]).arg(c).arg(threshold).toUtf8();
                        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
                        // The raised threshold selects only the parked cells and brings them to
                        // their final place: for two inserted rows 6 becomes 1,000,006 and then 8.
                        // The arguments fill the markers by number, not by their place in the
                        // text.
                        sql = QStringLiteral("UPDATE %1 SET %3 = %3 - 1000000 + %5 WHERE table_id = %2 AND %3 >= %4")
                                  .arg(table).arg(y.tableIds[t]).arg(c).arg(threshold + 1000000).arg(shift).toUtf8();
                        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
                    }
                }
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(rowsOfShiftedTables(y)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareUpdateLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole migrate import: plan, backup, shift, structure, hash.
void BM_MigrateImport(benchmark::State &state)
{
    ImportYear &y = importYear();
    for (auto _ : state) {
        state.PauseTiming();
        y.restore();
        // Opened anew in each iteration, because restore() has just replaced main.db, and closed
        // again below with the timer paused.
        auto main = y.openMain();
        LocalReportFormsRepository repo(main);
        state.ResumeTiming();
        const FormFrsImportService service(*main, repo);
        const FormFrsImportPlan plan = service.planFromData(y.target, kYear, y.yearDir, {y.map});
        const FormFrsImportResult result = service.apply(plan, {}, false, kYear, y.yearDir);
        state.counters["workbooks"] = double(result.excelBackupFiles);
        state.PauseTiming();
        main->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MigrateImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A form of 60 tables of 300 rows and 40 columns with about 1,500 title
// cells each.
struct HashYear {
    QTemporaryDir dir;
    // Declared after the directory, so the databases are released before their files are removed.
    // It is optional because it is created in the constructor's body.
    std::optional<FixtureYear> year;
    qint64 formId = 0;
    HashYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025"))));
        formId = year->addForm(QStringLiteral("Ф60"), QStringLiteral("Т"), 0);
        year->main().transaction([&](LocalDatabase &tx) {
            for (int t = 0; t < 60; ++t) {
                const qint64 id = tx.rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, "
                                                              "fixed_rows) VALUES (?, ?, 'Т', 4, 3)"),
                                               {formId, QStringLiteral("(%1)").arg(t)});
                QList<QVariantList> rows, cols, titles;
                // 303 rows are 3 fixed and 300 of data; the 44 columns below are 4 fixed and 40 of
                // data.
                for (int r = 1; r <= 303; ++r)
                    rows.append({id, r, 15.0});
                for (int c = 1; c <= 44; ++c)
                    cols.append({id, c, 40.0});
                // Each title covers one cell, its merge end being its own position. The side gives
                // 300 × 4 = 1,200 titles and the header 3 × 40 = 120, so a table has 1,320; the
                // top left corner has none.
                for (int r = 4; r <= 303; ++r)
                    for (int c = 1; c <= 4; ++c)
                        titles.append({id, r, c, r, c, QStringLiteral("Строка %1 часть %2").arg(r).arg(c)});
                for (int r = 1; r <= 3; ++r)
                    for (int c = 5; c <= 44; ++c)
                        titles.append({id, r, c, r, c, QStringLiteral("Графа %1 уровень %2").arg(c).arg(r)});
                tx.executeBatch(QStringLiteral("INSERT INTO table_rows (table_id, row_index, height) VALUES (?, ?, ?)"), rows);
                tx.executeBatch(QStringLiteral("INSERT INTO table_columns (table_id, col_index, width) VALUES (?, ?, ?)"), cols);
                tx.executeBatch(QStringLiteral("INSERT INTO table_titles (table_id, row_index, col_index, merge_to_row, "
                                               "merge_to_col, text) VALUES (?, ?, ?, ?, ?, ?)"),
                                titles);
            }
        });
    }
};

HashYear &hashYear()
{
    static HashYear year;
    return year;
}

void BM_StructureHashFromDatabase(benchmark::State &state)
{
    HashYear &h = hashYear();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormStructureHashService(h.year->main()).computeFormHash(h.formId));
}
BENCHMARK(BM_StructureHashFromDatabase)->Unit(benchmark::kMillisecond);

// Only the reads the hash needs, without building any label.
void BM_StructureReadsBare(benchmark::State &state)
{
    HashYear &h = hashYear();
    for (auto _ : state) {
        qint64 n = 0;
        // One query for the tables and three for each of the 60, 181 in all, which return 60 ×
        // (303 + 44 + 1,320) = 100,020 rows besides the table ids.
        for (const SqlRow &t : h.year->main().rawQuery(QStringLiteral("SELECT id FROM form_tables WHERE form_id = ?"), {h.formId})) {
            for (const char *sql : {"SELECT row_index FROM table_rows WHERE table_id = ?",
                                    "SELECT col_index FROM table_columns WHERE table_id = ?",
                                    "SELECT row_index, col_index, merge_to_row, merge_to_col, text FROM table_titles WHERE table_id = ?"})
                n += h.year->main().rawQuery(QString::fromLatin1(sql), {t.toInt("id")}).size();
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_StructureReadsBare)->Unit(benchmark::kMillisecond);

// Resets the process's peak resident size, so each figure is its own.
void resetPeak()
{
    // Freed heap goes back to the system first, or a later figure would
    // reuse it unseen.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the peak back to the current resident size. If the file cannot be opened the
    // old peak stays, and growth measured from it may come out too small.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMegabytes()
{
    // The line reads like "VmHWM: 20480 kB": the six characters of the label are cut off and the
    // first number is divided by 1,024, here giving 20 MB. Called right after resetPeak(), it
    // yields the current size, which serves as the baseline.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A structure file of about 1 MB that repeats one row entry under the
// longest title a file may hold: every entry names that title.
QString repeatedRowsFrs(qsizetype bytes, qsizetype titleLength)
{
    QString text = QStringLiteral("Ф11#Форма#Нет\r\n(1000)#Т#1#1#1#0#False#0\r\n");
    text += QStringLiteral("заг1#4#1#4#1#4#Arial#10#False#False#TL00#") + QString(titleLength, u'ж') + QStringLiteral("\r\n");
    text += QStringLiteral("гр1#40\r\n");
    // The size is counted in UTF-8 bytes, where a Cyrillic letter takes two. An entry is 15 bytes
    // and a thousand are added at a time, so the text may pass the requested size by up to 15,000
    // bytes; 1 MB with a title of 1,000 characters holds 70,000 entries.
    while (text.toUtf8().size() < bytes)
        text += QStringLiteral("стр4#24.25\r\n").repeated(1000);
    return text;
}

// Written by the benchmark below and read by BM_FrsRepeatedRowsPlanApply as the base of its ratio.
// It stays 0 if the bare split has not run first, for instance when a filter leaves it out.
double g_bareSplitPeak = 0;

// The bare floor beside it: decoding the same body and splitting it into
// lines, which any reader of the file does.
void BM_FrsRepeatedRowsBareSplit(benchmark::State &state)
{
    const QByteArray body = repeatedRowsFrs(1 << 20, FrsFileService::kMaxTitleLength).toUtf8();
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        // The encoded body already exists here, so the growth covers only decoding and splitting.
        const double before = peakMegabytes();
        const QStringList lines = QString::fromUtf8(body).split(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(lines.size());
        peak = std::max(peak, peakMegabytes() - before);
    }
    g_bareSplitPeak = peak;
    state.counters["peak_rss_growth_mb"] = peak;
}
BENCHMARK(BM_FrsRepeatedRowsBareSplit)->Unit(benchmark::kMillisecond)->Iterations(2);

// Plan and apply (a wipe with backup) of that file into the standard year,
// as the server runs them for one request. Titles of 1,000 characters are
// accepted; at the longest title the canonical text passes its bound and
// the plan is refused.
void BM_FrsRepeatedRowsPlanApply(benchmark::State &state)
{
    const QString content = repeatedRowsFrs(1 << 20, qsizetype(state.range(0)));
    double peak = 0;
    qint64 refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new directory and year for each iteration, since applying the plan changes the
        // database and the next import would meet a different form.
        QTemporaryDir dir;
        FixtureYear year = FixtureYear::create(dir.path());
        LocalReportFormsRepository repo(year.databases().main, dir.path());
        const FormFrsImportService service(year.main(), repo);
        // Reset only after the year has been created, so the memory used to set it up counts in
        // the baseline and not in the growth.
        resetPeak();
        const double before = peakMegabytes();
        state.ResumeTiming();
        try {
            const FormFrsImportPlan plan = service.planFromContent(content, {}, year.year(), dir.path());
            const FormFrsImportResult result = service.apply(plan, {}, true, year.year(), dir.path());
            benchmark::DoNotOptimize(result.formId);
        } catch (const AppError &) {
            // Counts a refusal from either step; when planning throws, apply is not reached. The
            // growth is measured below in both cases.
            ++refused;
        }
        state.PauseTiming();
        peak = std::max(peak, peakMegabytes() - before);
        year.close();
        state.ResumeTiming();
    }
    // This ratio compares growth in memory, not time.
    bench_report::setRatio(state, peak, g_bareSplitPeak);
    state.counters["body_kb"] = double(content.toUtf8().size()) / 1024.0;
    state.counters["peak_rss_growth_mb"] = peak;
    state.counters["refused"] = double(refused);
}
BENCHMARK(BM_FrsRepeatedRowsPlanApply)->Arg(1000)->Arg(FrsFileService::kMaxTitleLength)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reported case: a title of 60,000 characters is refused at once.
void BM_FrsOverlongTitleRefused(benchmark::State &state)
{
    // The title alone takes 120,000 bytes, so three batches, 3,000 row entries, fill the rest.
    const QString content = repeatedRowsFrs(161 * 1024, 60000);
    qint64 refused = 0;
    for (auto _ : state) {
        try {
            // Only the parser runs, with no database. The counter should equal the three
            // iterations; a lower figure means that some text was accepted.
            FrsFileService().parseContent(content);
        } catch (const AppError &) {
            ++refused;
        }
    }
    state.counters["refused"] = double(refused);
}
BENCHMARK(BM_FrsOverlongTitleRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The structure import's workbook backup, as the program's roots install it.
    installLocalFormWipeExcelBackup();
    return bench_report::runAll(argc, argv);
}
