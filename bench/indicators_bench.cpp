// Indicator calculation: the breakdown by organisation of a 40 x 10
// methodology over 15 tables and 500 organisations, locally and through a
// server on 127.0.0.1 (its requests counted), and the matrix of a 200-row
// methodology over a summary of 1,000 organisations, each against the bare
// grouped SQL reads of the same cells.

#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/data/remote_indicators_repository.h"
#include "features/indicators/data/remote_report_cell_data_support.h"
#include "features/indicators/domain/indicator_matrix_calculator.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include "bench_report.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

constexpr int kYear = 2025;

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
    QList<qint64> hospitals;
    QList<qint64> tables;
    qint64 methodology = 0;
    qint64 summary = 0;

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
        for (int c = 1; c <= columns; ++c)
            cols.append(c + 1);
        for (int r = 1; r <= rows; ++r)
            rws.append(r + 2);
        year.userData().execute(
            "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
            "SELECT h.value, ?, t.value, c.value, r.value, (h.value + c.value * 7 + r.value * 3) % 97 + 1 "
            "FROM json_each(?) h, json_each(?) t, json_each(?) c, json_each(?) r",
            {kYear, idList(hospitals), idList(tables), idList(cols), idList(rws)});
        summary = year.addSummaryReport(QStringLiteral("Свод"), {territory});
        LocalIndicatorsRepository repo(year.databases().main);
        methodology = repo.insert(std::nullopt, QStringLiteral("Методика"));
        year.main().transaction([&](LocalDatabase &tx) {
            LocalIndicatorsRepository inTx(std::shared_ptr<LocalDatabase>(&tx, [](LocalDatabase *) {}));
            for (int r = 1; r <= methodologyRows; ++r)
                inTx.upsertAxisTitle(methodology, IndicatorTitleAxisType::row, r, QStringLiteral("Стр %1").arg(r), 52);
            for (int c = 1; c <= methodologyColumns; ++c)
                inTx.upsertAxisTitle(methodology, IndicatorTitleAxisType::column, c, QStringLiteral("Гр %1").arg(c), 96);
            for (int r = 1; r <= methodologyRows; ++r)
                for (int c = 1; c <= methodologyColumns; ++c) {
                    const int t = (r * methodologyColumns + c) % tableCount + 1;
                    const int row = (r - 1) % rows + 1;
                    const int column = (c - 1) % columns + 1;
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
    const ReportCellDataSupport &_inner;
};

// --- Breakdown: 40 x 10 methodology, 15 tables, 500 organisations -------------

struct BreakdownYear {
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<OrvantaApiClient> client;
    IndicatorYear data;

    BreakdownYear()
    {
        auto root = std::make_shared<QString>();
        HttpTestServer::Options options;
        options.prepareRoot = [this, root](const QString &appRoot) {
            *root = QDir(appRoot).filePath(QStringLiteral("database"));
            year.emplace(FixtureYear::createEmpty(QDir(*root).filePath(QStringLiteral("2025"))));
            data.build(*year, 500, 15, 40, 10, 40, 10);
        };
        options.adjustSettings = [root](AppRuntimeConfig &config) {
            config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *root}};
            config.activeDatabasePath = *root;
        };
        server = std::make_unique<HttpTestServer>(options);
        client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString());
        client->login(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
};

BreakdownYear &breakdownYear()
{
    static BreakdownYear y;
    return y;
}

void BM_BreakdownLocal(benchmark::State &state)
{
    BreakdownYear &y = breakdownYear();
    LocalIndicatorsRepository repo(y.year->databases().main);
    LocalReportCellDataSupport cells(y.year->main(), y.year->userData());
    const IndicatorMatrixCalculator calculator(repo, cells);
    for (auto _ : state)
        benchmark::DoNotOptimize(calculator.computePerHospital(y.data.methodology, kYear, y.data.hospitals).size());
    state.counters["organisations"] = double(y.data.hospitals.size());
}
BENCHMARK(BM_BreakdownLocal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BreakdownRemote(benchmark::State &state)
{
    BreakdownYear &y = breakdownYear();
    RemoteIndicatorsRepository repo(*y.client);
    RemoteReportCellDataSupport remoteCells(*y.client);
    CountingCells cells(remoteCells);
    const IndicatorMatrixCalculator calculator(repo, cells);
    gRequests = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(calculator.computePerHospital(y.data.methodology, kYear, y.data.hospitals).size());
    // One more for the formulas of each run.
    state.counters["requests_per_run"] = double(gRequests) / double(state.iterations()) + 1;
}
BENCHMARK(BM_BreakdownRemote)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same cells read bare: one grouped read per table.
void BM_BreakdownBareReads(benchmark::State &state)
{
    BreakdownYear &y = breakdownYear();
    for (auto _ : state) {
        qsizetype n = 0;
        for (qint64 table : y.data.tables)
            n += y.year->userData()
                     .rawQuery(QStringLiteral("SELECT hospital_id, \"column\", row, data FROM data WHERE year = ? AND "
                                              "table_id = ? AND hospital_id IN (SELECT value FROM json_each(?))"),
                               {kYear, table, idList(y.data.hospitals)})
                     .size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BreakdownBareReads)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Matrix: 200-row methodology over a summary of 1,000 organisations ---------

struct MatrixYear {
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    IndicatorYear data;

    MatrixYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.path()));
        data.build(*year, 1000, 10, 40, 10, 200, 5);
    }
};

MatrixYear &matrixYear()
{
    static MatrixYear y;
    return y;
}

void BM_MatrixOverSummary(benchmark::State &state)
{
    MatrixYear &y = matrixYear();
    LocalIndicatorsRepository repo(y.year->databases().main);
    LocalReportCellDataSupport cells(y.year->main(), y.year->userData());
    const IndicatorMatrixCalculator calculator(repo, cells);
    for (auto _ : state) {
        const QList<qint64> hospitals = repo.loadHospitalIdsForSummaryReport(y.data.summary);
        benchmark::DoNotOptimize(calculator.compute(y.data.methodology, kYear, hospitals).values.size());
    }
    state.counters["formula_cells"] = 200 * 5;
}
BENCHMARK(BM_MatrixOverSummary)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatrixBareGroupedReads(benchmark::State &state)
{
    MatrixYear &y = matrixYear();
    for (auto _ : state) {
        qsizetype n = 0;
        for (qint64 table : y.data.tables)
            n += y.year->userData()
                     .rawQuery(QStringLiteral("SELECT \"column\", row, SUM(data) AS s FROM data WHERE year = ? AND "
                                              "table_id = ? AND hospital_id IN (SELECT value FROM json_each(?)) "
                                              "GROUP BY \"column\", row"),
                               {kYear, table, idList(y.data.hospitals)})
                     .size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MatrixBareGroupedReads)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
