// The form data store at the sizes of a region: summary recalculation and
// the fill-presence counts beside the bare grouped statements over the same
// file (target: within 1.3x), a calculated form with its statement count,
// the batch control check of a form, and the fill context of a large table
// locally and through a real server, beside a bare sqlite3 read of the same
// rows into a dense array; and the store's cell writes of 10,000 to 1,000,000
// cells in one batch beside a bare sqlite3 loop of the same statements on the
// same file (target: within 1.3x at every size). All data is generated at
// start-up; ORV_BENCH_SCALE (0 < s <= 1) shrinks the organisation counts for
// a quick run.

#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/data/local_get_net_table_calculator.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include "bench_report.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using bench_report::median;

// Times the form data stores against plain SQL on the same data, in separate groups for summaries,
// calculated forms, batch checks, fill contexts and cell writes. Most groups have a year struct
// that a function-local static builds on first use, before the timed loop, with addRegion or
// fillCells supplying the data; the cell writes build a year for each size and empty its cells
// before every write. The bare sides run on the year's own connection or on a separate sqlite3 one
// to the same file. Ratios and sizes are reported as counters.
constexpr int kYear = 2025;

// A missing variable means full size, and so does a value out of range or one that is not a
// number, which atof reads as 0. With 0.5, 600 becomes 300; with 0.001 it would become 0, so the
// result is held at 1 or more.
int scaled(int n)
{
    const char *text = std::getenv("ORV_BENCH_SCALE");
    const double s = text ? std::atof(text) : 1.0;
    return s > 0 && s <= 1 ? std::max(1, int(n * s)) : n;
}

// Writes the ids as a JSON array such as [4,7], so one bound parameter carries a list of any
// length to json_each. An empty list gives [], from which json_each yields no rows.
QString idList(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Organisations under one territory, each of one type, and a summary report over them.
struct Region {
    qint64 type = 0;
    qint64 territory = 0;
    QList<qint64> hospitals;
    qint64 summaryReport = 0;
};

// The type and the territory come first because each organisation row stores their ids. The report
// is given the territory alone, so the organisations belong to it through their parent.
Region addRegion(FixtureYear &year, int hospitals)
{
    Region r;
    r.type = year.addMedicalType(QStringLiteral("Больницы"), 1);
    r.territory = year.addAdministration(QStringLiteral("Область"), std::nullopt, 0, 1);
    // All organisations go in with one commit; on their own, the inserts would each be a
    // transaction.
    year.main().transaction([&](LocalDatabase &tx) {
        // The last value sets country for every third organisation, beginning with the first: i =
        // 0, 3, 6 and so on.
        for (int i = 0; i < hospitals; ++i)
            r.hospitals.append(tx.rawInsert("INSERT INTO administration (title, parent_id, medical_type, sort, country) "
                                            "VALUES (?, ?, ?, ?, ?)",
                                            {QStringLiteral("ЛПУ %1").arg(i), r.territory, r.type, i, i % 3 == 0}));
    });
    r.summaryReport = year.addSummaryReport(QStringLiteral("Свод"), {r.territory});
    return r;
}

// Every cell of the tables' data areas for every organisation, in one statement.
void fillCells(FixtureYear &year, const QList<qint64> &hospitals, const QList<qint64> &tables, int fixedColumns,
               int fixedRows, int columns, int rows)
{
    // The four json_each lists are joined without a condition, which gives every combination of
    // organisation, table, column and row. The values run from 1 to 97 and are never 0:
    // organisation 5, column 3, row 3 gives (5 + 21 + 9) % 97 + 1 = 36. The parameters are bound
    // by position, the year first and then the lists in the order of FROM.
    year.userData().execute(
        "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
        "SELECT h.value, ?, t.value, c.value, r.value, (h.value + c.value * 7 + r.value * 3) % 97 + 1 "
        "FROM json_each(?) h, json_each(?) t, json_each(?) c, json_each(?) r",
        {kYear, idList(hospitals), idList(tables), [&] {
             // Stored columns begin at fixedColumns + 2: one fixed column and 25 data columns give
             // 3 to 27.
             QList<qint64> v;
             for (int i = 0; i < columns; ++i)
                 v.append(fixedColumns + 2 + i);
             return idList(v);
         }(),
         [&] {
             // The rows follow the same rule: one fixed row and 40 data rows give 3 to 42.
             QList<qint64> v;
             for (int i = 0; i < rows; ++i)
                 v.append(fixedRows + 2 + i);
             return idList(v);
         }()});
}

// --- Summary recalculation: 600 organisations, 20 tables x 40 rows x 25 columns ---

struct SummaryYear {
    // Must stay ahead of the year, as members are destroyed in reverse: the databases go first,
    // then the directory that holds them.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    Region region;
    qint64 form = 0;
    QList<qint64> tables;

    SummaryYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025"))));
        // Only the organisations shrink with the scale. At 600 of them the fill below writes 600 x
        // 20 x 25 x 40 = 12,000,000 cells.
        region = addRegion(*year, scaled(600));
        form = year->addForm(QStringLiteral("Ф1"), QStringLiteral("Форма"), 1);
        // The sizes 26 and 41 count the one fixed column and the one fixed row together with the
        // 25 x 40 data cells.
        for (int t = 0; t < 20; ++t)
            tables.append(year->addTable(form, QStringLiteral("(%1)").arg(1000 + t), QStringLiteral("Т"), 1, 1, 26, 41));
        fillCells(*year, region.hospitals, tables, 1, 1, 25, 40);
        // Run after the fill, so that SQLite's planner has statistics of the full table for both
        // the store's statements and the bare ones.
        year->userData().execute("ANALYZE");
    }
};

SummaryYear &summaryYear()
{
    static SummaryYear y;
    return y;
}

void BM_RecalculateSummaryForm(benchmark::State &state)
{
    SummaryYear &y = summaryYear();
    LocalSummaryReportsRepository store(y.year->databases().main, y.year->databases().userFormData);
    for (auto _ : state)
        store.recalculateSummaryForm(y.form, y.region.summaryReport, kYear);
    // Counts the source cells that are summed, not the 20,000 sums that come out of them.
    state.counters["cells"] = double(y.region.hospitals.size()) * 20 * 40 * 25;
}
BENCHMARK(BM_RecalculateSummaryForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareSumGroupBy(benchmark::State &state)
{
    SummaryYear &y = summaryYear();
    for (auto _ : state) {
        // Groups the same source cells, but takes the organisations as a ready list instead of
        // finding them from the report, and writes no sums back.
        const SqlRows rows = y.year->userData().rawQuery(
            "SELECT table_id, \"column\", \"row\", SUM(data) AS data FROM \"data\" WHERE hospital_id IN "
            "(SELECT value FROM json_each(?)) AND year = ? AND table_id IN (SELECT value FROM json_each(?)) "
            "GROUP BY table_id, \"column\", \"row\"",
            {idList(y.region.hospitals), kYear, idList(y.tables)});
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_BareSumGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFilledCellCountsByHospital(benchmark::State &state)
{
    SummaryYear &y = summaryYear();
    LocalFormDataPrintRepository store(y.year->main(), y.year->userData());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadFilledCellCountsByHospital(kYear).size());
}
BENCHMARK(BM_LoadFilledCellCountsByHospital)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareCountGroupBy(benchmark::State &state)
{
    SummaryYear &y = summaryYear();
    // Gives one row for each organisation and table that has cells: 12,000 at full scale.
    for (auto _ : state)
        benchmark::DoNotOptimize(y.year->userData()
                                     .rawQuery("SELECT hospital_id, table_id, COUNT(*) AS filled FROM \"data\" "
                                               "WHERE year = ? GROUP BY hospital_id, table_id",
                                               {kYear})
                                     .size());
}
BENCHMARK(BM_BareCountGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Calculated form: 300 participants, 10 tables of 40 x 15 conditions --------------

struct CalculatedYear {
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    Region region;
    qint64 form = 0;
    QList<qint64> tables;

    CalculatedYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025"))));
        region = addRegion(*year, scaled(300));
        const qint64 source = year->addForm(QStringLiteral("Ф1"), QStringLiteral("Исходная"), 1);
        // Both source tables have the same shape, one fixed column and row with 15 x 40 data
        // cells, so each formula below finds its column in both.
        const QList<qint64> sourceTables{
            year->addTable(source, QStringLiteral("(1000)"), QStringLiteral("А"), 1, 1, 16, 41),
            year->addTable(source, QStringLiteral("(2000)"), QStringLiteral("Б"), 1, 1, 16, 41)};
        fillCells(*year, region.hospitals, sourceTables, 1, 1, 15, 40);
        form = year->addForm(QStringLiteral("Ф90"), QStringLiteral("Расчётная"), 2, true);
        year->main().transaction([&](LocalDatabase &tx) {
            for (int t = 0; t < 10; ++t) {
                // The tables are inserted directly, without rows or columns of a layout; the
                // conditions that follow describe their grid of 40 x 15.
                const qint64 id =
                    tx.rawInsert("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, "
                                 "float_type, scan) VALUES (?, ?, 'Р', 1, 1, 0, 0)",
                                 {form, QStringLiteral("(%1)").arg(3000 + t)});
                tables.append(id);
                // A row condition has -1 for its column and an empty formula; the formulas are on
                // the columns.
                for (int r = 0; r < 40; ++r)
                    tx.execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                               "formula) VALUES (?, ?, -1, 'sum', '')",
                               {id, r});
                // A column condition has -1 for its row, so 40 + 15 conditions stand for 600
                // cells. The single arg call replaces every %1 in its text: for c = 0 both parts
                // of the formula name column 2, and for c = 14 column 16, the last data column of
                // the source tables.
                for (int c = 0; c < 15; ++c)
                    tx.execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                               "formula, condition_text) VALUES (?, -1, ?, 'sum', ?, ?)",
                               {id, c, QStringLiteral("Ф1Т[1000]СТР*ГР[%1]+Ф1Т[2000]СТР*ГР[%1]").arg(c + 2),
                                QStringLiteral("Ф1Т[1000]СТР1ГР%1>10 AND Ф1Т[2000]СТР2ГР%1<90").arg(c + 2)});
            }
        });
    }
};

void BM_RecalculateCalculatedForm(benchmark::State &state)
{
    static CalculatedYear y;
    LocalDatabase &main = y.year->main();
    LocalDatabase &userData = y.year->userData();
    // Turns a summary report's id into the organisations it covers. The store is handed this
    // function, and the count after the loop uses it too, so both start from the same
    // participants.
    const auto included = [&](qint64 id) { return summaryIncludedHospitalIds(main, userData, id); };
    LocalCalculationConditionsRepository store(main, userData, included);
    for (auto _ : state)
        store.recalculateCalculatedForm(y.form, true, y.region.summaryReport, kYear);
    // The statements of one run, counted on a calculator of its own.
    const QList<NetHospital> participants = loadNetHospitals(main, included(y.region.summaryReport));
    // Runs after the loop, so counting adds nothing to the time. One calculator goes through all
    // ten tables before its count is read.
    GetNetTableCalculator calculator(y.year->main(), y.year->userData());
    for (qint64 t : y.tables)
        calculator.calculateTable({}, true, t, participants, kYear);
    state.counters["statements"] = double(calculator.statementsRun());
    // The cells of the result, 6,000 for ten tables, whatever the number of participants.
    state.counters["cells"] = 10 * 40 * 15;
}
BENCHMARK(BM_RecalculateCalculatedForm)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- Batch check: 600 tables, 5,000 rules, 500 of them with 50-item cycles -----------

struct CheckYear {
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    qint64 hospital = 0;
    QList<qint64> tables;
    QList<ReportControlRule> rules;

    CheckYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025"))));
        // The check concerns one organisation, so ORV_BENCH_SCALE does not change this year.
        const Region region = addRegion(*year, 1);
        hospital = region.hospitals[0];
        const qint64 form = year->addForm(QStringLiteral("Ф1"), QStringLiteral("Форма"), 1);
        year->main().transaction([&](LocalDatabase &tx) {
            for (int t = 0; t < 600; ++t) {
                const qint64 id = tx.rawInsert("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, "
                                               "fixed_rows, float_type) VALUES (?, ?, 'Т', 1, 1, 0)",
                                               {form, QStringLiteral("(%1)").arg(1000 + t)});
                tables.append(id);
                // Columns 1 to 7: one fixed and six with data.
                tx.execute("INSERT INTO table_columns (table_id, col_index, width) SELECT ?, value, 60 FROM "
                           "json_each('[1,2,3,4,5,6,7]')",
                           {id});
                // The recursion begins at 1 and stops after 51, which gives one fixed row and 50
                // data rows.
                tx.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 51) "
                           "INSERT INTO table_rows (table_id, row_index, height) SELECT ?, i, 20 FROM n",
                           {id});
            }
        });
        // Stored numbers are one higher than those of the layout: its data columns 2 to 7 are
        // stored as 3 to 8, and its data rows 2 to 51 as 3 to 52.
        QList<qint64> cols{3, 4, 5, 6, 7, 8};
        QList<qint64> rows;
        for (int i = 0; i < 50; ++i)
            rows.append(i + 3);
        // Cells whose value would be 0 are left out, so the checks also meet cells with no stored
        // row. For table id 1, column 3 and row 9 the sum is 13, the remainder 0, and nothing is
        // written; other cells hold 1 to 12.
        year->userData().execute(
            "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) SELECT ?, ?, t.value, "
            "c.value, r.value, (t.value + c.value + r.value) % 13 FROM json_each(?) t, json_each(?) c, json_each(?) r "
            "WHERE (t.value + c.value + r.value) % 13 != 0",
            {hospital, kYear, idList(tables), idList(cols), idList(rows)});
        // Each rule compares two different tables. The names could agree only if 6i + 1 were a
        // multiple of 600, which it never is; i = 1 gives 1001 and 1008.
        for (int i = 0; i < 5000; ++i) {
            const int a = 1000 + i % 600;
            const int b = 1000 + (i * 7 + 1) % 600;
            ReportControlRule rule;
            rule.id = i + 1;
            rule.formName = QStringLiteral("Ф1");
            rule.relation = QStringLiteral(">=");
            rule.comment = QStringLiteral("Контроль %1").arg(i);
            // Every tenth rule names only columns and repeats over 50 rows, so these 500 rules
            // make 25,000 comparisons, against 4,500 for all the others.
            if (i % 10 == 0) {
                rule.leftExpression = QStringLiteral("Т[%1]ГР3+Т[%1]ГР4").arg(a);
                rule.rightExpression = QStringLiteral("Т[%1]ГР5").arg(b);
                rule.cycl = QStringLiteral("СТР[1..50]");
            } else {
                // A rule without a cycle names its cells outright, in rows 1 to 50. For i = 1 the
                // left side is «Т[1001]СТР2ГР3» and the right side
                // «Т[1008]СТР2ГР4-Т[1008]СТР1ГР5».
                rule.leftExpression = QStringLiteral("Т[%1]СТР%2ГР3").arg(a).arg(1 + i % 50);
                rule.rightExpression = QStringLiteral("Т[%1]СТР%2ГР4-Т[%1]СТР1ГР5").arg(b).arg(1 + i % 50);
            }
            rules.append(rule);
        }
    }
};

CheckYear &checkYear()
{
    static CheckYear y;
    return y;
}

// Asks the store for one table at a time, 600 calls in all, and keeps the order of the year's
// table list. A table for which the store returns nothing is left out.
OrderedTableFormulaBundles loadBundles(CheckYear &y)
{
    LocalFormDataEntryRepository store(y.year->main(), y.year->userData());
    OrderedTableFormulaBundles bundles;
    for (qint64 t : y.tables)
        if (const auto entry = store.loadTableFormulaBundleEntry(y.hospital, t, kYear))
            bundles.insert(entry->bundleKey, entry->bundle);
    return bundles;
}

void BM_BatchCheckLoadBundles(benchmark::State &state)
{
    CheckYear &y = checkYear();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadBundles(y).bundles.size());
}
BENCHMARK(BM_BatchCheckLoadBundles)->Unit(benchmark::kMillisecond);

void BM_BatchCheckEvaluate(benchmark::State &state)
{
    CheckYear &y = checkYear();
    // Loaded before the loop, so this benchmark times the evaluation alone;
    // BM_BatchCheckLoadBundles times the other half of a check.
    const OrderedTableFormulaBundles bundles = loadBundles(y);
    const ReportControlEvaluator evaluator;
    qsizetype lines = 0;
    for (auto _ : state)
        lines = evaluator.evaluate(bundles, QStringLiteral("Ф1"), QString(), y.rules).size();
    // The rules and the data are fixed, so this number should stay the same from run to run; a
    // change points to a different result, not a different speed.
    state.counters["violation_lines"] = double(lines);
}
BENCHMARK(BM_BatchCheckEvaluate)->Unit(benchmark::kMillisecond);

// --- Fill context of a 300 x 60 table with 18,000 values, locally and remotely ------

struct FillYear {
    // The order of these three matters at the end: the client is destroyed first, then the server,
    // and the year last.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<OrvantaApiClient> client;
    qint64 hospital = 0;
    qint64 table = 0;

    FillYear()
    {
        // Shared by the two callbacks below: prepareRoot stores the database directory in it and
        // adjustSettings reads it, so prepareRoot has to run first. Each lambda holds its own
        // shared pointer, which keeps the string alive beyond this constructor.
        auto root = std::make_shared<QString>();
        HttpTestServer::Options options;
        options.prepareRoot = [this, root](const QString &appRoot) {
            *root = QDir(appRoot).filePath(QStringLiteral("database"));
            // The year is created under the directory the server is then pointed at, so the local
            // store and the server read the same files.
            year.emplace(FixtureYear::createEmpty(QDir(*root).filePath(QStringLiteral("2025"))));
            const Region region = addRegion(*year, 1);
            hospital = region.hospitals[0];
            const qint64 form = year->addForm(QStringLiteral("Ф1"), QStringLiteral("Форма"), 1);
            year->linkTypeToForm(region.type, form);
            // The sizes include the two fixed columns and rows: 62 = 2 + 60 and 302 = 2 + 300.
            table = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Большая"), 2, 2, 62, 302);
            // Each data column gets one title that spans both header rows.
            for (int c = 3; c <= 62; ++c)
                year->addTitle(table, 1, c, 2, c, QStringLiteral("Графа %1").arg(c));
            fillCells(*year, {hospital}, {table}, 2, 2, 60, 300);
        };
        options.adjustSettings = [root](AppRuntimeConfig &config) {
            config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *root}};
            config.activeDatabasePath = *root;
        };
        server = std::make_unique<HttpTestServer>(options);
        // Comes after the server, whose port is part of the address.
        client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString());
        // Logging in during set-up keeps it out of the timed loops.
        client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
};

FillYear &fillYear()
{
    static FillYear y;
    return y;
}

void BM_FillContextLocal(benchmark::State &state)
{
    FillYear &y = fillYear();
    LocalFormDataEntryRepository store(y.year->main(), y.year->userData());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadTableFillContext(y.hospital, y.table, kYear)->cellValues.size());
}
BENCHMARK(BM_FillContextLocal)->Unit(benchmark::kMillisecond);

// "ratio" is remote / local, both timed in this run, alternately (target: at
// most 2).
void BM_FillContextRemote(benchmark::State &state)
{
    FillYear &y = fillYear();
    RemoteFormDataEntryRepository store(*y.client);
    LocalFormDataEntryRepository local(y.year->main(), y.year->userData());
    double remoteMs = 0;
    double localMs = 0;
    for (auto _ : state) {
        auto since = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.loadTableFillContext(y.hospital, y.table, kYear)->cellValues.size());
        remoteMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
        // The local read runs with the benchmark's clock stopped, so the reported time is the
        // remote one alone. Both are also taken with steady_clock, because the ratio needs the two
        // figures side by side.
        state.PauseTiming();
        since = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(local.loadTableFillContext(y.hospital, y.table, kYear)->cellValues.size());
        localMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
        state.ResumeTiming();
    }
    // Both sums cover the same number of iterations, so the count cancels out: 30 ms against 20 ms
    // gives 1.5.
    bench_report::setRatio(state, remoteMs, localMs);
}
BENCHMARK(BM_FillContextRemote)->Unit(benchmark::kMillisecond);

void BM_BareCellRead(benchmark::State &state)
{
    FillYear &y = fillYear();
    // Reads only the stored cells; the difference from the fill context is what the store adds to
    // them.
    for (auto _ : state)
        benchmark::DoNotOptimize(y.year->userData()
                                     .rawQuery("SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? "
                                               "AND year = ? AND table_id = ?",
                                               {y.hospital, kYear, y.table})
                                     .size());
}
BENCHMARK(BM_BareCellRead)->Unit(benchmark::kMillisecond);

// The bare read: the same rows through the sqlite3 C API into a dense array
// by stored column and row, as a check reads them.
void BM_BareSqliteCellReadDense(benchmark::State &state)
{
    FillYear &y = fillYear();
    sqlite3 *db = nullptr;
    // A read-only connection of its own. SQLITE_OPEN_NOMUTEX drops SQLite's locking on the
    // connection, which is allowed as long as one thread at a time uses it.
    sqlite3_open_v2(y.year->userDataPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Prepared once, so an iteration pays for binding, stepping and copying but not for parsing
    // the SQL.
    sqlite3_prepare_v2(db, "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?",
                       -1, &stmt, nullptr);
    std::vector<double> dense;
    for (auto _ : state) {
        // Room for 1,005 rows of 106 columns, set to 0 each time, so a cell with no stored row
        // reads as 0. From the second iteration on the vector reuses its memory.
        dense.assign(size_t(2 + 102 + 2) * size_t(3 + 1000 + 2), 0.0);
        sqlite3_bind_int64(stmt, 1, y.hospital);
        sqlite3_bind_int64(stmt, 2, kYear);
        sqlite3_bind_int64(stmt, 3, y.table);
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const qint64 column = sqlite3_column_int64(stmt, 0);
            const qint64 row = sqlite3_column_int64(stmt, 1);
            // Keeps the write inside the array; its limits 106 and 1005 repeat the sizes above and
            // have to change with them. Row 4, column 5 lands at 4 x 106 + 5 = 429. A row outside
            // the limits is still counted.
            if (column >= 0 && column < 106 && row >= 0 && row < 1005)
                dense[size_t(row) * 106 + size_t(column)] = sqlite3_column_double(stmt, 2);
            ++rows;
        }
        // A stepped statement must be reset before it can take new bindings in the next iteration.
        sqlite3_reset(stmt);
        state.counters["rows"] = double(rows);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteCellReadDense)->Unit(benchmark::kMillisecond);

// --- Cell writes at scale ------------------------------------------------------

double msSince(std::chrono::steady_clock::time_point since)
{
    // The steady clock does not jump when the system time is set, and the double keeps fractions
    // of a millisecond.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}


// Each iteration: the store writes <n> new cells of one table in one batch
// and the bare loop writes the same cells with the same statement, each from
// an empty table, the two in turn first (whoever writes second finds the
// other's freed pages and warm caches); the ratio is of the medians.
void BM_PutCellValuesAtScale(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025")));
    const qint64 form = year.addForm(QStringLiteral("Ф1"), QStringLiteral("Форма"), 1);
    const qint64 table = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 102, n / 100 + 2);
    const qint64 hospital = year.addAdministration(QStringLiteral("ЛПУ"), std::nullopt, 0, 1);
    QList<CellValueChange> changes;
    changes.reserve(n);
    // Every change is a different cell, 100 to a row, so no write replaces another within a batch.
    // For i = 250 it is column 53, row 5, value 251; the values run from 1 to 997 and are never 0.
    for (int i = 0; i < n; ++i)
        changes.append({qint64(3 + i % 100), qint64(3 + i / 100), double(1 + i % 997)});
    LocalFormDataEntryRepository store(year.main(), year.userData());
    sqlite3 *db = nullptr;
    // A second connection to the file the store writes. The two take turns on one thread and leave
    // no transaction open, so neither has to wait for the other.
    sqlite3_open_v2(year.userDataPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The store's connection settings.
    sqlite3_busy_timeout(db, 8000);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Prepared once for all iterations; the bare loop only binds, steps and resets.
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    // Each write starts from an empty table and an empty write-ahead log.
    const auto clear = [&] {
        year.userData().execute("DELETE FROM \"data\"");
        // Copies the log into the database and cuts it to zero length, so the write that follows
        // does not pay for the pages of the delete. A statement left open on the other connection
        // could hold this back, which is one more reason for the reset after each insert.
        year.userData().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    };
    const auto ours = [&] {
        // Emptying the table comes before the clock starts, here and in the bare loop.
        clear();
        const auto start = std::chrono::steady_clock::now();
        store.putCellValuesBatch(changes, hospital, table, kYear);
        return msSince(start);
    };
    const auto bare = [&] {
        clear();
        const auto start = std::chrono::steady_clock::now();
        // Takes the write lock at once, waiting up to the 8 seconds set above. Without this
        // transaction each insert would be committed by itself and the comparison would mean
        // nothing.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const CellValueChange &c : changes) {
            sqlite3_bind_int64(stmt, 1, hospital);
            sqlite3_bind_int64(stmt, 2, kYear);
            sqlite3_bind_int64(stmt, 3, table);
            sqlite3_bind_int64(stmt, 4, c.column);
            sqlite3_bind_int64(stmt, 5, c.row);
            sqlite3_bind_double(stmt, 6, c.value);
            // A failed insert marks the whole benchmark as failed, since a loop that wrote fewer
            // cells would give a false ratio.
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError("bare insert failed");
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return msSince(start);
    };
    std::vector<double> oursMs, bareMs;
    bench_report::Turns turns;
    for (auto _ : state) {
        // Each lambda stores its own time, so the two vectors stay the same length whichever side
        // goes first.
        turns.run([&] { oursMs.push_back(ours()); }, [&] { bareMs.push_back(bare()); });
        // The library expects seconds, so 250 ms becomes 0.25. Only the store's write is reported
        // as the benchmark's time; the bare loop shows in the counters alone.
        state.SetIterationTime(oursMs.back() / 1000.0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The median keeps one slow iteration from shifting the figure, which matters with as few as
    // four of them.
    state.counters["ours_ms"] = median(oursMs);
    state.counters["bare_ms"] = median(bareMs);
    bench_report::setRatio(state, median(oursMs), median(bareMs));
}
// The iteration counts 10, 6 and 4 are even, so each side goes first equally often. UseManualTime
// makes the library report the time set in the loop instead of its own, which would include the
// clearing and the bare writes.
BENCHMARK(BM_PutCellValuesAtScale)->Arg(10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutCellValuesAtScale)->Arg(100000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutCellValuesAtScale)->Arg(1000000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
