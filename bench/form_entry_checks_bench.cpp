// The form-level jobs of the form entry screen on a large year:
// - «Сплошной» for one organisation: 150 forms, 2,000 tables (30 × 40 data
//   cells, 30 % filled), 3,000 controls, locally and through a server on
//   127.0.0.1, beside the bare evaluation of the same bundles; the remote run
//   counts its requests (target: remote at most twice the local time);
// - the per-organisation Excel export of 500 organisations × 20 tables, with
//   the layout and title reads counted (once per table, not per organisation).
#include "bench_report.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_data_entry/domain/table_formula_bundle_builder.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_transfer/data/form_excel_export_service.h"
#include "features/form_transfer/data/repository_form_excel_export_source.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

// Each benchmark draws on one lazily built `Bench`, which writes a fixture year to disk, points a
// test HTTP server at the same folder and reads the stored controls back as rules. The control
// check receives an identical request whichever store it runs over, so differences in time come
// from the way bundles are fetched. Two forwarding wrappers count calls on their way to the real
// store or source without altering results. Fixture building, login and rule loading happen before
// a timed loop starts, and the figures leave through benchmark counters.
constexpr int kYear = 2025;
constexpr int kForms = 150;
// Not a multiple of `kForms`: 2000 / 150 gives 13 with 50 left over, so the first 50 forms get 14
// tables and the other 100 get 13.
constexpr int kTables = 2000;
constexpr int kDataColumns = 30;
constexpr int kDataRows = 40;
// Fixed rows and columns alike. Data columns therefore start at 2 in cell addresses and in control
// expressions, while data rows are written from 1.
constexpr int kFixed = 1;
constexpr int kControls = 3000;
constexpr int kUnits = 500;
constexpr int kUnitTables = 20;

// Deterministic, so each run sees the same data. Since 3 and 10 share no factor, ten neighbouring
// columns hit every remainder once: a row of 30 has exactly 9 filled cells and a table 360. For
// r=1, t=1, column 1 gives 11 % 10 = 1 and is filled, column 2 gives 4 and stays blank.
bool filled(int r, int c, int t)
{
    return (r * 7 + c * 3 + t) % 10 < 3;
}

// The formula bundles over the remote store, counting the requests of a
// check (a table read alone costs three: layout, values, names).
class CountingRemoteStore : public TableFormulaBundleStore {
public:
    // The client is only borrowed and must outlive this store.
    explicit CountingRemoteStore(OrvantaApiClient &client) : _remote(client) {}
    std::optional<TableFormulaBundle> loadTableFormulaBundle(qint64 h, qint64 t, int y) override
    {
        // Stands for the layout and values calls below. The bundle is put together here from the
        // two separate reads, which keeps the count next to the calls it describes.
        requests += 2;
        const auto layout = _remote.loadTableLayout(t);
        if (!layout)
            return std::nullopt;
        return tableFormulaBundle(*layout, _remote.loadCellValues(h, t, y));
    }
    std::optional<TableFormulaBundle> loadSummaryTableFormulaBundle(qint64 s, qint64 t, int y) override
    {
        return _remote.loadSummaryTableFormulaBundle(s, t, y);
    }
    std::optional<TableFormulaBundleEntry> loadTableFormulaBundleEntry(qint64 h, qint64 t, int y) override
    {
        // Goes through this class's own method, which has already added two requests; the names
        // read below makes the third.
        const auto bundle = loadTableFormulaBundle(h, t, y);
        if (!bundle)
            return std::nullopt;
        ++requests;
        const auto names = _remote.loadFormAndTableNames(t);
        if (!names)
            return std::nullopt;
        // The key comes from the form and table names, not the table id, so an entry cannot be
        // built without the names.
        return TableFormulaBundleEntry{*bundle, tableFormulaBundleKey(names->formName, names->tableName)};
    }
    std::optional<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntry(qint64 s, qint64 t, int y) override
    {
        return _remote.loadSummaryTableFormulaBundleEntry(s, t, y);
    }
    // One request per slice of at most 500 tables, as the store sends them.
    QList<TableFormulaBundleEntry> loadTableFormulaBundleEntries(qint64 h, const QList<qint64> &t, int y) override
    {
        // Rounds up: 2000 tables give 2499 / 500 = 4, 501 give 2, and an empty list adds nothing.
        requests += (t.size() + 499) / 500;
        return _remote.loadTableFormulaBundleEntries(h, t, y);
    }
    QList<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntries(qint64 s, const QList<qint64> &t,
                                                                        int y) override
    {
        requests += (t.size() + 499) / 500;
        return _remote.loadSummaryTableFormulaBundleEntries(s, t, y);
    }
    // Grows across all runs of a benchmark, so it has to be divided by the iterations. A plain
    // integer: calls into one store must not overlap between threads.
    long requests = 0;

private:
    RemoteFormDataEntryRepository _remote;
};

// Counts what the per-unit export reads of the catalogue.
class CountingExcelSource : public FormExcelExportSource {
public:
    // Holds a reference, so the wrapped source must outlive the wrapper.
    explicit CountingExcelSource(FormExcelExportSource &inner) : _inner(inner) {}
    QList<FormExcelTableItem> loadTablesForForm(qint64 formId) override { return _inner.loadTablesForForm(formId); }
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override
    {
        ++layoutReads;
        return _inner.loadTableLayout(tableId);
    }
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override
    {
        ++titleReads;
        return _inner.loadTableTitlesForExcelExport(tableId);
    }
    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override
    {
        return _inner.loadCellValues(hospitalId, tableId, year);
    }
    CellValueMap loadSummaryCellValues(qint64 s, qint64 r, qint64 t, int y) override
    {
        return _inner.loadSummaryCellValues(s, r, t, y);
    }
    long layoutReads = 0;
    long titleReads = 0;

private:
    FormExcelExportSource &_inner;
};

// Member order matters: destruction runs in reverse, so the client goes before the server, and the
// server before the year whose folder it serves.
struct Bench {
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<OrvantaApiClient> client;
    qint64 hospital = 0;
    qint64 unitForm = 0;
    QList<qint64> tableIds;
    QList<qint64> units;
    QList<ReportControlRule> rules;

    Bench()
    {
        // Shared by both callbacks: `prepareRoot` writes the path and `adjustSettings` reads it,
        // so the first must run before the second. Shared ownership keeps the string alive in
        // whichever copies of the options hold the callbacks.
        auto databaseRoot = std::make_shared<QString>();
        HttpTestServer::Options options;
        options.prepareRoot = [this, databaseRoot](const QString &appRoot) {
            *databaseRoot = QDir(appRoot).filePath(QStringLiteral("database"));
            // The year lies one level below the database root, and the server is configured with
            // that root. Local repositories and the server thus work on the same data.
            year.emplace(FixtureYear::createEmpty(QDir(*databaseRoot).filePath(QStringLiteral("2025")), kYear));
            fill();
        };
        options.adjustSettings = [databaseRoot](AppRuntimeConfig &config) {
            config.databases = {DatabaseStorageEntry{QStringLiteral("Хранилище"), *databaseRoot}};
            config.activeDatabasePath = *databaseRoot;
        };
        server = std::make_unique<HttpTestServer>(options);
        client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString());
        // Done once here, so the login falls outside the timed loops.
        client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }

    void fill()
    {
        FixtureYear &y = *year;
        const qint64 type = y.addMedicalType(QStringLiteral("Больницы"), 1);
        const qint64 territory = y.addAdministration(QStringLiteral("Область"), std::nullopt, type, 1);
        hospital = y.addAdministration(QStringLiteral("ЦРБ"), territory, type, 1);
        // One transaction spans all the user data written until the COMMIT below; with autocommit,
        // hundreds of thousands of cell writes would each be committed separately.
        y.userData().execute("BEGIN");
        QList<QString> formNames;
        for (int f = 0; f < kForms; ++f) {
            const QString name = QStringLiteral("Ф%1").arg(f + 1);
            formNames.append(name);
            const qint64 formId = y.addForm(name, QStringLiteral("Форма %1").arg(f + 1), f);
            y.linkTypeToForm(type, formId);
            const int count = kTables / kForms + (f < kTables % kForms ? 1 : 0);
            for (int t = 0; t < count; ++t) {
                // Table names restart in each form as (1000), (2000) and so on. The controls below
                // rely on this: with at least 13 tables per form, (1000) and (2000) exist
                // everywhere.
                const qint64 tableId = y.addTable(formId, QStringLiteral("(%1)").arg((t + 1) * 1000), QString(), kFixed,
                                                  kFixed, kFixed + kDataColumns, kFixed + kDataRows);
                // Appended before the cells are written, so the size passed to `filled` counts
                // from 1 and shifts the pattern from table to table.
                tableIds.append(tableId);
                for (int r = 1; r <= kDataRows; ++r)
                    for (int c = 1; c <= kDataColumns; ++c)
                        if (filled(r, c, int(tableIds.size())))
                            y.setCellAt(hospital, tableId, r, kFixed + c, (r * 31 + c * 17) % 500 + 1);
            }
        }
        // 1,500 intra-table, 1,000 inter-table and 500 inter-form controls.
        for (int i = 0; i < kControls; ++i) {
            // Controls go round the forms in turn, so every form gets ten of the intra-table kind.
            // Row and column cycle separately through 1–40 and 2–31, staying inside the data area.
            const int f = i % kForms;
            const QString form = formNames[f];
            const int r = 1 + i % kDataRows;
            const int c = kFixed + 1 + i % kDataColumns;
            if (i < 1500)
                y.addControl(form, QStringLiteral("(1000)"), QStringLiteral("СТР%1ГР%2").arg(r).arg(c), QStringLiteral(">="),
                             QStringLiteral("СТР%1ГР%2").arg(1 + (r % kDataRows)).arg(c));
            else if (i < 2500)
                y.addControl(form, std::nullopt, QStringLiteral("Т[1000]СТР%1ГР%2").arg(r).arg(c), QStringLiteral(">="),
                             QStringLiteral("Т[2000]СТР%1ГР%2").arg(r).arg(c));
            else
                y.addControl(std::nullopt, std::nullopt, QStringLiteral("%1Т[1000]СТР%2ГР%3").arg(form).arg(r).arg(c),
                             QStringLiteral(">="), QStringLiteral("%1Т[1000]СТР%2ГР%3").arg(formNames[(f + 1) % kForms]).arg(r).arg(c));
        }
        // The organisations of the Excel export, with the first form's values each.
        unitForm = y.addForm(QStringLiteral("Ф900"), QStringLiteral("Выгрузка"), 999);
        QList<qint64> unitTables;
        for (int t = 0; t < kUnitTables; ++t)
            unitTables.append(y.addTable(unitForm, QStringLiteral("(%1)").arg(t + 1), QString(), 1, 1, 11, 11));
        for (int u = 0; u < kUnits; ++u) {
            const qint64 id = y.addAdministration(QStringLiteral("ЛПУ %1").arg(u + 1), territory, type, u + 2);
            units.append(id);
            for (const qint64 t : unitTables)
                y.setCellAt(id, t, 1 + u % 10, 2 + u % 10, u + 1);
        }
        y.userData().execute("COMMIT");
        // Runs after the load, so that the planner's statistics describe the filled tables.
        y.userData().execute("ANALYZE");
        // Rules are read back from storage once, so no check spends timed work on loading them.
        // Records without an id are left out, because a rule needs one.
        LocalFormControlsRepository controls(y.main());
        for (const ControlRecord &rec : controls.loadEntireControlsTable())
            if (rec.id)
                rules.append({*rec.id, rec.formName, rec.tableName, rec.leftExpression, rec.rightExpression,
                              rec.relation, rec.cycl, rec.comment});
    }

    // Shared by the local and remote benchmarks, so both do the same work. Copying the rules and
    // table ids into the request is part of the measured time.
    QList<FormTableControlViolation> check(TableFormulaBundleStore &store) const
    {
        FormEntryControlsCheckService::Request request;
        request.rules = rules;
        request.tableIds = tableIds;
        request.year = kYear;
        request.hospitalId = hospital;
        return FormEntryControlsCheckService(store, ReportControlEvaluator()).run(request);
    }
};

Bench &bench()
{
    // Built on first use, after `main` has created the application object; a namespace-scope
    // object would be built before it. The benchmarks share this one fixture and must leave its
    // data unchanged.
    static Bench b;
    return b;
}

void BM_GlobalCheckLocal(benchmark::State &state)
{
    Bench &b = bench();
    LocalFormDataEntryRepository store(b.year->main(), b.year->userData());
    qsizetype lines = 0;
    for (auto _ : state)
        lines = b.check(store).size();
    state.counters["tables"] = double(b.tableIds.size());
    state.counters["rules"] = double(b.rules.size());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_GlobalCheckLocal)->Unit(benchmark::kMillisecond)->Iterations(3);

// "ratio" is remote / local, both timed in this run, alternately (target: at
// most 2).
void BM_GlobalCheckRemote(benchmark::State &state)
{
    Bench &b = bench();
    CountingRemoteStore store(*b.client);
    LocalFormDataEntryRepository local(b.year->main(), b.year->userData());
    double remoteMs = 0;
    double localMs = 0;
    const auto msSince = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
    };
    for (auto _ : state) {
        // Timed by hand besides the benchmark's own clock, because the ratio needs both durations
        // while the report should show the remote one.
        auto since = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.check(store));
        remoteMs += msSince(since);
        // Keeps the local check out of the reported time. Taking both in the same iteration
        // spreads slow drifts in machine load over the two sums.
        state.PauseTiming();
        since = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.check(local));
        localMs += msSince(since);
        state.ResumeTiming();
    }
    // The store lives through all iterations, so the total is averaged to give the cost of one
    // check.
    state.counters["requests_per_run"] = double(store.requests) / double(state.iterations());
    bench_report::setRatio(state, remoteMs, localMs);
}
BENCHMARK(BM_GlobalCheckRemote)->Unit(benchmark::kMillisecond)->Iterations(3);

// The evaluation alone over bundles read beforehand: what no store can save.
void BM_GlobalCheckBareEvaluation(benchmark::State &state)
{
    Bench &b = bench();
    LocalFormDataEntryRepository store(b.year->main(), b.year->userData());
    OrderedTableFormulaBundles bundles;
    // Read outside the loop, so store access is not timed; a table that yields no entry is
    // skipped.
    for (const qint64 id : b.tableIds)
        if (const auto e = store.loadTableFormulaBundleEntry(b.hospital, id, kYear))
            bundles.insert(e->bundleKey, e->bundle);
    ReportControlEvaluator evaluator;
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluator.evaluate(bundles, QStringLiteral("Ф1"), QString(), b.rules));
}
BENCHMARK(BM_GlobalCheckBareEvaluation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExcelPerUnitExport(benchmark::State &state)
{
    Bench &b = bench();
    LocalFormDataEntryRepository store(b.year->main(), b.year->userData());
    LocalFormDataPrintRepository printStore(b.year->main(), b.year->userData());
    RepositoryFormExcelExportSource inner(store, printStore);
    QList<FormExcelIncomingUnit> units;
    for (int i = 0; i < b.units.size(); ++i)
        units.append({b.units[i], QStringLiteral("ЛПУ %1").arg(i + 1)});
    // Declared outside the loop because the counting source is destroyed with each iteration.
    long layouts = 0;
    long titles = 0;
    qsizetype books = 0;
    for (auto _ : state) {
        // A new wrapper per iteration starts both counts at zero, so they describe a single
        // export. With 20 tables and 500 organisations, one read per table gives 20, while one per
        // table and organisation would give 10,000.
        CountingExcelSource source(inner);
        books = FormExcelExportService(source).exportEntireFormIncomingUnits(b.unitForm, QStringLiteral("Ф900"), units,
                                                                             kYear).size();
        layouts = source.layoutReads;
        titles = source.titleReads;
    }
    state.counters["workbooks"] = double(books);
    state.counters["layout_reads"] = double(layouts);
    state.counters["title_reads"] = double(titles);
}
BENCHMARK(BM_ExcelPerUnitExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the first benchmark runs, since the fixture then starts the Qt-based
    // server and client.
    QCoreApplication app(argc, argv);
    bench_report::addLoadContext();
    // Takes the benchmark flags out of the arguments, so filters and output options apply to the
    // run below.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
