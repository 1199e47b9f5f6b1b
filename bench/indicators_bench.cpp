// Indicator calculation: the breakdown by organisation (one full matrix per
// organisation) of a 40 x 10 methodology over 15 tables and 500
// organisations, locally and through a server on 127.0.0.1 (its requests
// counted), beside the floor: one grouped read of all organisations per
// table by sqlite3 itself and the same formulas over dense arrays; and the
// matrix of a 200-row methodology over a summary of 1,000 organisations
// beside sqlite3's grouped sums of the same cells. Ours and the bare take
// turns rep by rep.

#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/data/remote_indicators_repository.h"
#include "features/indicators/data/remote_report_cell_data_support.h"
#include "features/indicators/domain/indicator_matrix_calculator.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include "bench_report.h"
#include "core/utils/number_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <memory>
#include <optional>

namespace {

using bench_report::median;

// The fixture stores its cells under this year and each query filters on it, so both must use the
// same constant or the reads find no rows.
constexpr int kYear = 2025;


double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The bare reads: the year's cell file opened read-only by sqlite3 itself,
// each statement prepared once and stepped, its columns taken as numbers.
class BareCells {
public:
    explicit BareCells(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    // Statements are finalized before the connection closes, because sqlite3_close fails while any
    // of them is alive.
    ~BareCells()
    {
        for (auto &entry : _statements)
            sqlite3_finalize(entry.second);
        sqlite3_close(_db);
    }
    // Hands out one cached statement per SQL text, compared by content and not by pointer. It
    // comes back reset, but a reset keeps the old bindings, so callers bind every parameter before
    // stepping. Asking for the same text again rewinds the statement given out earlier.
    sqlite3_stmt *statement(const char *sql)
    {
        // On first use operator[] inserts a null entry. Because st is a reference into the map,
        // the prepare call below stores the new statement directly in the cache.
        sqlite3_stmt *&st = _statements[sql];
        if (!st)
            sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        sqlite3_reset(st);
        return st;
    }

private:
    sqlite3 *_db = nullptr;
    std::map<std::string, sqlite3_stmt *> _statements;
};

// Turns ids into JSON text, so 3 and 5 become [3,5], and an empty list becomes [], from which
// json_each yields no rows. One bound parameter can then carry any number of ids without changing
// the SQL.
QString idList(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Organisations under one territory, tables "(1)".."(n)" of form Ф1 with one
// header row and side column, and every data cell of every organisation filled.
struct IndicatorYear {
    qint64 territory = 0;
    // The order matters: an organisation's position here is also its position in the dense arrays
    // of the bare read.
    QList<qint64> hospitals;
    // Zero-based here while the table names start at 1, so tables[11] is table "(12)".
    QList<qint64> tables;
    qint64 methodology = 0;
    qint64 summary = 0;

    // Meant to be called once per object, since the id lists are appended to and not cleared. The
    // order follows the references: the territory before its organisations, the form before its
    // tables, and the methodology before its titles and formulas.
    void build(FixtureYear &year, int hospitalCount, int tableCount, int rows, int columns, int methodologyRows,
               int methodologyColumns)
    {
        territory = year.addAdministration(QStringLiteral("Область"), std::nullopt, 0, 0);
        for (int i = 0; i < hospitalCount; ++i)
            hospitals.append(year.addAdministration(QStringLiteral("ЛПУ %1").arg(i), territory, 0, i));
        const qint64 form = year.addForm(QStringLiteral("Ф1"), QStringLiteral("Форма"), 0);
        for (int t = 1; t <= tableCount; ++t)
            tables.append(year.addTable(form, QStringLiteral("(%1)").arg(t), QStringLiteral("Т"), 1, 1, columns + 1,
                                        rows + 1, true));
        QList<qint64> cols, rws;
        // Stored column numbers start at 2 and row numbers at 3, so 10 columns and 40 rows occupy
        // columns 2 to 11 and rows 3 to 42. The array sizes and offsets in the bare code below
        // depend on this.
        for (int c = 1; c <= columns; ++c)
            cols.append(c + 1);
        for (int r = 1; r <= rows; ++r)
            rws.append(r + 2);
        // The four lists are cross joined, so one statement writes every cell: 500 organisations,
        // 15 tables, 10 columns and 40 rows give 3,000,000. Values run from 1 to 97 and are never
        // zero, so no formula divides by zero. Organisation 1, column 2, row 3 gives (1 + 14 + 9)
        // % 97 + 1 = 25.
        year.userData().execute(
            "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
            "SELECT h.value, ?, t.value, c.value, r.value, (h.value + c.value * 7 + r.value * 3) % 97 + 1 "
            "FROM json_each(?) h, json_each(?) t, json_each(?) c, json_each(?) r",
            {kYear, idList(hospitals), idList(tables), idList(cols), idList(rws)});
        summary = year.addSummaryReport(QStringLiteral("Свод"), {territory});
        LocalIndicatorsRepository repo(year.databases().main);
        methodology = repo.insert(std::nullopt, QStringLiteral("Методика"));
        year.main().transaction([&](LocalDatabase &tx) {
            // The repository wants a shared pointer, but tx belongs to the running transaction.
            // The empty deleter lends it without giving up ownership, so inTx must not be used
            // after this callback ends.
            LocalIndicatorsRepository inTx(std::shared_ptr<LocalDatabase>(&tx, [](LocalDatabase *) {}));
            for (int r = 1; r <= methodologyRows; ++r)
                inTx.upsertAxisTitle(methodology, IndicatorTitleAxisType::row, r, QStringLiteral("Стр %1").arg(r), 52);
            for (int c = 1; c <= methodologyColumns; ++c)
                inTx.upsertAxisTitle(methodology, IndicatorTitleAxisType::column, c, QStringLiteral("Гр %1").arg(c), 96);
            for (int r = 1; r <= methodologyRows; ++r)
                for (int c = 1; c <= methodologyColumns; ++c) {
                    // Neighbouring formulas refer to different tables, which spreads the
                    // methodology over all of them. With 10 methodology columns and 15 tables, row
                    // 1, column 1 gives 11 % 15 + 1 = 12.
                    const int t = (r * methodologyColumns + c) % tableCount + 1;
                    // A methodology with more rows than the table wraps round: over 40 table rows,
                    // methodology row 41 refers to row 1 again.
                    const int row = (r - 1) % rows + 1;
                    const int column = (c - 1) % columns + 1;
                    // The divisor is the next data column, and the last one wraps to the first:
                    // column 10 of 10 gives 10 % 10 + 1 = 1. Both places marked %1 receive the
                    // same table number, so row 1, column 1 becomes
                    // Ф1Т[12]СТР1ГР1/Ф1Т[12]СТР1ГР2*100.
                    inTx.upsertFormulaCell(methodology, r, c,
                                           QStringLiteral("Ф1Т[%1]СТР%2ГР%3/Ф1Т[%1]СТР%2ГР%4*100")
                                               .arg(t)
                                               .arg(row)
                                               .arg(column)
                                               .arg(column % columns + 1));
                }
        });
    }
};

// Every call of a remote store is one request.
std::atomic<long> gRequests{0};

// Wraps another cell source, adds one to gRequests for each call and passes arguments and result
// through unchanged. Calls made to the indicators repository do not come through here and are not
// counted.
class CountingCells final : public ReportCellDataSupport {
public:
    explicit CountingCells(const ReportCellDataSupport &inner) : _inner(inner) {}
    std::optional<qint64> findTableId(const QString &f, const QString &t) const override
    {
        ++gRequests;
        return _inner.findTableId(f, t);
    }
    std::optional<ReportTableNames> loadFormAndTableNames(qint64 id) const override
    {
        ++gRequests;
        return _inner.loadFormAndTableNames(id);
    }
    std::optional<TableFormulaLayout> loadTableFormulaLayout(qint64 id) const override
    {
        ++gRequests;
        return _inner.loadTableFormulaLayout(id);
    }
    FormulaCellValues loadCellValues(qint64 h, qint64 t, int y) const override
    {
        ++gRequests;
        return _inner.loadCellValues(h, t, y);
    }
    FormulaCellValues loadCellValuesSummedForHospitals(const QList<qint64> &h, qint64 t, int y) const override
    {
        ++gRequests;
        return _inner.loadCellValuesSummedForHospitals(h, t, y);
    }
    FormulaCellValues loadSummaryCellValues(qint64 s, qint64 t, int y) const override
    {
        ++gRequests;
        return _inner.loadSummaryCellValues(s, t, y);
    }
    QHash<qint64, FormulaCellValues> loadCellValuesByHospital(const QList<qint64> &h, qint64 t, int y,
                                                              const std::optional<QSet<QString>> &keys) const override
    {
        ++gRequests;
        return _inner.loadCellValuesByHospital(h, t, y, keys);
    }

private:
    // Held by reference, so the wrapped source must be declared before this wrapper and outlive
    // it.
    const ReportCellDataSupport &_inner;
};

// --- Breakdown: 40 x 10 methodology, 15 tables, 500 organisations -------------

struct BreakdownYear {
    // Members are destroyed in reverse order, so the client goes before the server, and the server
    // before the year whose files it serves.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<OrvantaApiClient> client;
    IndicatorYear data;

    BreakdownYear()
    {
        // Shared by the two callbacks: prepareRoot writes the database path and adjustSettings
        // reads it, so the first must have run before the second. The shared pointer keeps the
        // string alive for as long as either callback exists.
        auto root = std::make_shared<QString>();
        HttpTestServer::Options options;
        options.prepareRoot = [this, root](const QString &appRoot) {
            *root = QDir(appRoot).filePath(QStringLiteral("database"));
            year.emplace(FixtureYear::createEmpty(QDir(*root).filePath(QStringLiteral("2025"))));
            // In order: 500 organisations, 15 tables of 40 rows by 10 columns, and a methodology
            // of 40 rows by 10 columns. The benchmarks repeat these sizes as literals, so a change
            // here has to be made there too.
            data.build(*year, 500, 15, 40, 10, 40, 10);
        };
        options.adjustSettings = [root](AppRuntimeConfig &config) {
            config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *root}};
            config.activeDatabasePath = *root;
        };
        server = std::make_unique<HttpTestServer>(options);
        // The port is known only once the server has been constructed, so the client comes after
        // it, and logs in before any benchmark uses it.
        client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString());
        client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
};

// The local and the remote benchmark share this one year, so the costly build happens once and
// both work on the same cells.
BreakdownYear &breakdownYear()
{
    static BreakdownYear y;
    return y;
}

// The bare read of a breakdown: one grouped read of all organisations' cells
// per table, each row put into that organisation's dense array.
qsizetype bareBreakdownRead(BareCells &bare, const IndicatorYear &data, int rows, int columns,
                            std::vector<std::vector<double>> &perHospital)
{
    // SQLITE_STATIC below tells SQLite not to copy the text, so this buffer must stay alive and
    // unchanged while the statement is stepped.
    const QByteArray ids = idList(data.hospitals).toUtf8();
    QHash<qint64, int> index;
    for (int i = 0; i < data.hospitals.size(); ++i)
        index.insert(data.hospitals[i], i);
    // Arrays are indexed directly by stored row and column numbers, which leaves a few unused
    // slots in front. For 40 rows and 10 columns that is 43 * 12 = 516 slots per table, just
    // enough for row 42 and column 11.
    const size_t tableCells = size_t(rows + 3) * size_t(columns + 2);
    // Filled with zeros on each call, so nothing carries over from the previous rep and a cell
    // absent from the file reads as 0.
    perHospital.assign(size_t(data.hospitals.size()), std::vector<double>(tableCells * size_t(data.tables.size()), 0.0));
    qsizetype n = 0;
    for (int t = 0; t < data.tables.size(); ++t) {
        // Sorting by organisation keeps the rows of each one together, so the hash lookup below
        // runs once per organisation and not once per cell.
        sqlite3_stmt *st = bare.statement("SELECT hospital_id, \"column\", row, data FROM data WHERE year = ? AND "
                                          "table_id = ? AND hospital_id IN (SELECT value FROM json_each(?)) "
                                          "ORDER BY hospital_id");
        sqlite3_bind_int(st, 1, kYear);
        sqlite3_bind_int64(st, 2, data.tables[t]);
        sqlite3_bind_text(st, 3, ids.constData(), int(ids.size()), SQLITE_STATIC);
        // No organisation has the id -1, so the first row always enters the branch that sets cells
        // before anything is written through it.
        qint64 lastHospital = -1;
        double *cells = nullptr;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 hospital = sqlite3_column_int64(st, 0);
            if (hospital != lastHospital) {
                lastHospital = hospital;
                // Each organisation's array holds its tables one after another, so table t starts
                // at tableCells * t.
                cells = perHospital[size_t(index.value(hospital))].data() + tableCells * size_t(t);
            }
            const int column = sqlite3_column_int(st, 1);
            const int row = sqlite3_column_int(st, 2);
            // A cell outside the expected layout is not stored, which keeps the write inside this
            // table's block. It is still counted in n, the number of rows read.
            if (column >= 0 && column < columns + 2 && row >= 0 && row < rows + 3)
                cells[size_t(row) * size_t(columns + 2) + size_t(column)] = sqlite3_column_double(st, 3);
            ++n;
        }
    }
    return n;
}

// The methodology's 40 x 10 cells «Ф1Т[t]СТРrГРc/Ф1Т[t]СТРrГРc'*100» over
// one organisation's dense arrays, as the fixture builds them.
double bareMatrixOf(const std::vector<double> &cells, int rows, int columns, int tableCount, int methodologyRows,
                    int methodologyColumns)
{
    // Must be the same expression as in bareBreakdownRead, or the table blocks would be looked up
    // at the wrong offsets.
    const size_t tableCells = size_t(rows + 3) * size_t(columns + 2);
    double sum = 0;
    for (int r = 1; r <= methodologyRows; ++r)
        for (int c = 1; c <= methodologyColumns; ++c) {
            // Zero-based, one less than the table number written in the formula, because it
            // selects a block in the array.
            const int t = (r * methodologyColumns + c) % tableCount;
            // The extra 2 turns a formula's row number into the stored one: row 1 is stored as row
            // 3. Columns are shifted by 1 in the same way.
            const int row = (r - 1) % rows + 1 + 2;
            const int column = (c - 1) % columns + 1 + 1;
            const int divisorColumn = column % columns + 1 + 1;
            const double *table = cells.data() + tableCells * size_t(t);
            const double a = table[size_t(row) * size_t(columns + 2) + size_t(column)];
            const double b = table[size_t(row) * size_t(columns + 2) + size_t(divisorColumn)];
            // A zero divisor gives 0. The quotient is rounded before it is multiplied and the
            // product is rounded again, so 10 / 3 becomes 3.33 and then 333, not 333.33.
            sum += b == 0 ? 0 : numtext::roundHalfAwayFromZero(numtext::roundHalfAwayFromZero(a / b, 2) * 100, 2);
        }
    return sum;
}

// The breakdown by organisation (one full indicator matrix per
// organisation) beside the bare floor: one grouped read of all
// organisations per table and the same formulas over dense arrays, rep by
// rep, the one or the other first in turn.
void BM_BreakdownLocal(benchmark::State &state)
{
    BreakdownYear &y = breakdownYear();
    LocalIndicatorsRepository repo(y.year->databases().main);
    LocalReportCellDataSupport cells(y.year->main(), y.year->userData());
    const IndicatorMatrixCalculator calculator(repo, cells);
    // A second, read-only connection to a file the fixture also has open, so the bare read uses
    // nothing of LocalDatabase.
    BareCells bare(y.year->userDataPath());
    std::vector<std::vector<double>> perHospital;
    std::vector<double> ours, bareMs;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            // The result is a temporary destroyed at the end of this statement, so freeing the
            // matrices is part of the measured time.
            benchmark::DoNotOptimize(calculator.computePerHospital(y.data.methodology, kYear, y.data.hospitals).size());
            ours.push_back(msSince(start));
        };
        const auto runBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            // 40 and 10 must equal the table size given to build, since they set the array layout
            // for both the read and the formulas.
            benchmark::DoNotOptimize(bareBreakdownRead(bare, y.data, 40, 10, perHospital));
            double total = 0;
            for (const std::vector<double> &hospital : perHospital)
                total += bareMatrixOf(hospital, 40, 10, int(y.data.tables.size()), 40, 10);
            benchmark::DoNotOptimize(total);
            bareMs.push_back(msSince(start));
        };
        oursFirst.run(runOurs, runBare);
        // Only our time becomes the benchmark's time. Whichever side ran first, back() is the
        // figure just added in this rep.
        state.SetIterationTime(ours.back() / 1e3);
    }
    state.counters["organisations"] = double(y.data.hospitals.size());
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bareMs);
    bench_report::setRatio(state, median(ours), median(bareMs));
}
BENCHMARK(BM_BreakdownLocal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Through the server: against the same local floor (the remote part is the
// requests it counts).
void BM_BreakdownRemote(benchmark::State &state)
{
    BreakdownYear &y = breakdownYear();
    RemoteIndicatorsRepository repo(*y.client);
    RemoteReportCellDataSupport remoteCells(*y.client);
    // The calculator sees only the counting wrapper, so its cell reads go through the counter on
    // their way to the remote source.
    CountingCells cells(remoteCells);
    const IndicatorMatrixCalculator calculator(repo, cells);
    BareCells bare(y.year->userDataPath());
    std::vector<std::vector<double>> perHospital;
    std::vector<double> ours, bareMs;
    // The counter is global and the benchmark function may be entered more than once, so it starts
    // from zero here. It then adds up over all reps and is divided by their number below.
    gRequests = 0;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(calculator.computePerHospital(y.data.methodology, kYear, y.data.hospitals).size());
            ours.push_back(msSince(start));
        };
        const auto runBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            // Only the read is timed here, with no formulas evaluated, and the counter below is
            // named bare_read_ms accordingly.
            benchmark::DoNotOptimize(bareBreakdownRead(bare, y.data, 40, 10, perHospital));
            bareMs.push_back(msSince(start));
        };
        oursFirst.run(runOurs, runBare);
        state.SetIterationTime(ours.back() / 1e3);
    }
    // One more for the formulas of each run.
    state.counters["requests_per_run"] = double(gRequests) / double(state.iterations()) + 1;
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_read_ms"] = median(bareMs);
    bench_report::setRatio(state, median(ours), median(bareMs));
}
BENCHMARK(BM_BreakdownRemote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Matrix: 200-row methodology over a summary of 1,000 organisations ---------

struct MatrixYear {
    // Declared before the year, so the directory is removed only after the year kept in it has
    // been destroyed.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    IndicatorYear data;

    MatrixYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.path()));
        // 1,000 organisations, 10 tables of 40 rows by 10 columns, and a methodology of 200 rows
        // by 5 columns. That stores 4,000,000 cells and 1,000 formulas, and the methodology passes
        // over the table rows five times.
        data.build(*year, 1000, 10, 40, 10, 200, 5);
    }
};

MatrixYear &matrixYear()
{
    static MatrixYear y;
    return y;
}

// The matrix over the summary beside the bare grouped reads of its cells
// (one SUM ... GROUP BY per table by sqlite3 itself), rep by rep.
void BM_MatrixOverSummary(benchmark::State &state)
{
    MatrixYear &y = matrixYear();
    LocalIndicatorsRepository repo(y.year->databases().main);
    LocalReportCellDataSupport cells(y.year->main(), y.year->userData());
    const IndicatorMatrixCalculator calculator(repo, cells);
    BareCells bare(y.year->userDataPath());
    // Built once, outside the clock. It must live as long as the reps do, because the statement is
    // bound to this buffer without a copy.
    const QByteArray ids = idList(y.data.hospitals).toUtf8();
    std::vector<double> ours, bareMs;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            // Finding the summary's organisations is part of our timed work, while the bare side
            // starts from the list of ids prepared above.
            const QList<qint64> hospitals = repo.loadHospitalIdsForSummaryReport(y.data.summary);
            benchmark::DoNotOptimize(calculator.compute(y.data.methodology, kYear, hospitals).values.size());
            ours.push_back(msSince(start));
        };
        const auto runBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            double total = 0;
            for (qint64 table : y.data.tables) {
                // The text is the same for each table, so all passes use one prepared statement
                // and only the bound table id changes.
                sqlite3_stmt *st = bare.statement("SELECT \"column\", row, SUM(data) AS s FROM data WHERE year = ? AND "
                                                  "table_id = ? AND hospital_id IN (SELECT value FROM json_each(?)) "
                                                  "GROUP BY \"column\", row");
                sqlite3_bind_int(st, 1, kYear);
                sqlite3_bind_int64(st, 2, table);
                sqlite3_bind_text(st, 3, ids.constData(), int(ids.size()), SQLITE_STATIC);
                // Each table yields one row per cell position, 10 * 40 = 400, already summed over
                // the organisations by SQLite. The total only gives the loop a result to keep; no
                // formulas are evaluated here.
                while (sqlite3_step(st) == SQLITE_ROW)
                    total += sqlite3_column_double(st, 2);
            }
            benchmark::DoNotOptimize(total);
            bareMs.push_back(msSince(start));
        };
        oursFirst.run(runOurs, runBare);
        state.SetIterationTime(ours.back() / 1e3);
    }
    // Written out by hand from the methodology size passed to build in MatrixYear, so the two have
    // to be changed together.
    state.counters["formula_cells"] = 200 * 5;
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bareMs);
    bench_report::setRatio(state, median(ours), median(bareMs));
}
// With manual time the report shows what SetIterationTime was given. Ordinary timing would take in
// the bare turn as well.
BENCHMARK(BM_MatrixOverSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
