// Speed of the formula engine on realistic sizes:
// - one-table check of a 200-row x 30-column integer table with 300 controls,
//   100 of them cycling over all 200 rows (target: under 20 ms on one core);
// - decoding «Ф11Т[1000]СТР[1..300]ГР[3..40]» on a table with 600 title cells
//   (target: under 20 ms);
// - several-table evaluation of 5,000 inter-table controls over 20 tables of
//   6,000 cells each (controls per second);
// - the scaling of a check from 1,000 to 1,000,000 cells, the first check
//   (controls read, compiled and checked once over the kept table of values),
//   a reopen (the controls found in the process's cache of prepared ones)
//   and a recheck each beside a plain loop doing the same sums, roundings and
//   comparisons over the same values in the same run (ratio printed); the
//   check from text keys also beside a plain loop that first reads the same
//   keys into its array (ratio_keys);
// - small tables with many controls (10 column controls and one row control
//   per 10 rows), rechecked and checked the first time, rep by rep beside a
//   plain loop making the same comparisons.
#include "bench_report.h"
#include "core/utils/number_text.h"
#include "shared/domain/intra_table_control_evaluator.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"
#include "support/fixture_year.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int kRows = 200;
constexpr int kColumns = 30;
constexpr int kFixedRows = 2;
constexpr int kFixedColumns = 1;

QString cellKey(int gridColumn, int dataRow)
{
    return QString::number(gridColumn + 1) + QLatin1Char('_') + QString::number(kFixedRows + dataRow + 1);
}

// Columns 2..29 hold r*c; column 30 holds the sum of columns 2 and 3, so the
// controls below all pass and the check does its full work.
FormulaCellValues tableValues()
{
    FormulaCellValues values;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = kFixedColumns + 1; c < kColumns; ++c)
            values.insert(cellKey(c, r), double(r * c));
        values.insert(cellKey(kColumns, r), double(r * 2 + r * 3));
    }
    return values;
}

void BM_IntraTableEvaluate(benchmark::State &state)
{
    FormTableLayoutForEntry layout;
    layout.fixedRows = kFixedRows;
    layout.fixedColumns = kFixedColumns;
    layout.totalRows = kFixedRows + kRows;
    layout.totalColumns = kColumns;
    const FormulaCellValues values = tableValues();
    QList<FormTableIntraControlRule> rules;
    for (int i = 0; i < 300; ++i) {
        FormTableIntraControlRule rule;
        rule.id = i + 1;
        rule.relation = QStringLiteral("=");
        if (i < 100) {
            rule.leftExpression = QStringLiteral("ГР30");
            rule.rightExpression = QStringLiteral("ГР2+ГР3");
            rule.cycl = QStringLiteral("СТР[1..200]");
        } else {
            const int r = i % kRows + 1;
            rule.leftExpression = QStringLiteral("СТР%1ГР30").arg(r);
            rule.rightExpression = QStringLiteral("СТР%1ГР2+СТР%1ГР3").arg(r);
        }
        rules.append(rule);
    }
    const IntraTableControlEvaluator evaluator;
    for (auto _ : state) {
        auto violations = evaluator.evaluate(QStringLiteral("Ф11"), layout, rules, QStringLiteral("(1000)"), values);
        if (!violations.isEmpty())
            state.SkipWithError("unexpected violations");
        benchmark::DoNotOptimize(violations);
    }
    state.SetItemsProcessed(state.iterations() * (100 * kRows + 200));
}
BENCHMARK(BM_IntraTableEvaluate)->Unit(benchmark::kMillisecond);

// Cost per checked line on tables of 200, 2,000 and 20,000 rows, with the
// controls prepared once and the values in the table the fill screen keeps: one-line controls
// (one line each, «СТР<r>ГР30 = СТР<r>ГР2+СТР<r>ГР3») against controls that
// cycle over 200 rows. The cost per line should not grow with the table.
void BM_IntraTablePerLine(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool oneLine = state.range(1) == 1;
    FormTableLayoutForEntry layout;
    layout.fixedRows = kFixedRows;
    layout.fixedColumns = kFixedColumns;
    layout.totalRows = kFixedRows + rows;
    layout.totalColumns = kColumns;
    FormulaCellValues values;
    for (int r = 1; r <= rows; ++r) {
        for (int c = kFixedColumns + 1; c < kColumns; ++c)
            values.insert(cellKey(c, r), double(r * c));
        values.insert(cellKey(kColumns, r), double(r * 2 + r * 3));
    }
    QList<FormTableIntraControlRule> rules;
    const int controls = oneLine ? 20000 : 100;
    for (int i = 0; i < controls; ++i) {
        FormTableIntraControlRule rule;
        rule.id = i + 1;
        rule.relation = QStringLiteral("=");
        if (oneLine) {
            const int r = i % rows + 1;
            rule.leftExpression = QStringLiteral("СТР%1ГР30").arg(r);
            rule.rightExpression = QStringLiteral("СТР%1ГР2+СТР%1ГР3").arg(r);
        } else {
            const int from = (i * 37) % std::max(1, rows - 200) + 1;
            rule.leftExpression = QStringLiteral("ГР30");
            rule.rightExpression = QStringLiteral("ГР2+ГР3");
            rule.cycl = QStringLiteral("СТР[%1..%2]").arg(from).arg(from + 199);
        }
        rules.append(rule);
    }
    const IntraTableControlEvaluator evaluator;
    const PreparedIntraControls prepared = evaluator.prepare(rules);
    const FormulaCellTable cells(values, layout.totalColumns, layout.totalRows);
    for (auto _ : state) {
        auto violations = evaluator.evaluate(QStringLiteral("Ф11"), layout, prepared, QStringLiteral("(1000)"), cells);
        if (!violations.isEmpty())
            state.SkipWithError("unexpected violations");
        benchmark::DoNotOptimize(violations);
    }
    const qint64 lines = oneLine ? controls : qint64(controls) * 200;
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["ns_per_line"] = benchmark::Counter(double(lines) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntraTablePerLine)
    ->ArgsProduct({{200, 2000, 20000}, {1, 0}})
    ->ArgNames({"rows", "oneLine"})
    ->Unit(benchmark::kMillisecond);

// Building that table from the stored values, once per opened table.
void BM_CellTableFromValues(benchmark::State &state)
{
    const int rows = int(state.range(0));
    FormulaCellValues values;
    for (int r = 1; r <= rows; ++r)
        for (int c = kFixedColumns + 1; c <= kColumns; ++c)
            values.insert(cellKey(c, r), double(r * c));
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaCellTable(values, kColumns, kFixedRows + rows));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_CellTableFromValues)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DecodeWideReference(benchmark::State &state)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.path());
    const qint64 form = year.addForm(QStringLiteral("Ф11"), QStringLiteral("Сведения"), 1);
    const qint64 table = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Таблица"), 2, 3, 40, 303);
    int cells = 0;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 3; c <= 22; ++c, ++cells)
            year.addTitle(table, r, c, r, c, QStringLiteral("Графа %1 уровень %2").arg(c).arg(r));
    }
    for (int r = 4; cells < 600; ++r) {
        year.addTitle(table, r, 1, r, 1, QStringLiteral("Строка %1").arg(r));
        year.addTitle(table, r, 2, r, 2, QString::number(r - 3));
        cells += 2;
    }
    FormulaReferenceDecodeService service(year.main());
    const FormulaDecodeRequest request{QStringLiteral("Ф11Т[1000]СТР[1..300]ГР[3..40]"),
                                       FormulaDecodeControlKind::direct, std::nullopt, std::nullopt};
    for (auto _ : state)
        benchmark::DoNotOptimize(service.decode(request));
}
BENCHMARK(BM_DecodeWideReference)->Unit(benchmark::kMillisecond);

void BM_MultiTableEvaluate(benchmark::State &state)
{
    TableFormulaBundleMap bundles;
    const FormulaCellValues values = tableValues();
    for (int t = 0; t < 20; ++t) {
        TableFormulaBundle bundle;
        bundle.layout = {kFixedRows, kColumns, kFixedRows + kRows, false};
        bundle.values = values;
        bundles.insert(QStringLiteral("Ф11|%1").arg(1000 + t), bundle);
    }
    QList<QPair<QString, QString>> controls;
    for (int i = 0; i < 5000; ++i) {
        const int a = 1000 + i % 20;
        const int b = 1000 + (i + 7) % 20;
        const int r = i % kRows + 1;
        controls.append({QStringLiteral("Ф11Т[%1]СТР%3ГР30").arg(a).arg(r),
                         QStringLiteral("Ф11Т[%1]СТР%2ГР2+Ф11Т[%1]СТР%2ГР3").arg(b).arg(r)});
    }
    const MultiTableFormulaEvaluator evaluator;
    const MultiTableEvalContext context = MultiTableFormulaEvaluator::buildContext(bundles, QStringLiteral("Ф11"), {});
    for (auto _ : state) {
        int failed = 0;
        for (const auto &[left, right] : controls) {
            const auto l = evaluator.evaluatePreparedSide(left, {}, context);
            const auto r = evaluator.evaluatePreparedSide(right, {}, context);
            if (!l || !r || *l != *r)
                ++failed;
        }
        if (failed != 0)
            state.SkipWithError("unexpected failures");
    }
    state.SetItemsProcessed(state.iterations() * controls.size());
}
BENCHMARK(BM_MultiTableEvaluate)->Unit(benchmark::kMillisecond);

// A table of <cells> cells: 10 grid columns (2..11 after one fixed column)
// by cells / 10 data rows, column c holding r * c and column 11 holding 5r;
// four controls, each cycling over every row in cycles of at most 10,000
// rows, all passing: «ГР11 = ГР2+ГР3», «ГР10 >= ГР4+ГР5», «ГР9*2 > ГР8+ГР7»,
// «(ГР2+ГР3)*2 = ГР10».
struct ScaleTable {
    int rows;
    FormTableLayoutForEntry layout;
    std::vector<double> dense; // by data row and grid column, as the plain loop reads it
    FormulaCellValues keyed;
    QList<FormTableIntraControlRule> rules;

    explicit ScaleTable(int cells) : rows(cells / 10)
    {
        layout.fixedRows = kFixedRows;
        layout.fixedColumns = kFixedColumns;
        layout.totalRows = kFixedRows + rows;
        layout.totalColumns = 11;
        dense.assign(size_t(rows) * 12, 0.0);
        for (int r = 1; r <= rows; ++r)
            for (int c = 2; c <= 11; ++c) {
                const double v = c == 11 ? 5.0 * r : double(r) * c;
                dense[size_t(r - 1) * 12 + size_t(c)] = v;
                keyed.insert(cellKey(c, r), v);
            }
        const QString sides[4][2] = {{QStringLiteral("ГР11"), QStringLiteral("ГР2+ГР3")},
                                     {QStringLiteral("ГР10"), QStringLiteral("ГР4+ГР5")},
                                     {QStringLiteral("ГР9*2"), QStringLiteral("ГР8+ГР7")},
                                     {QStringLiteral("(ГР2+ГР3)*2"), QStringLiteral("ГР10")}};
        const QString relations[4] = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("=")};
        int id = 0;
        for (int k = 0; k < 4; ++k)
            for (int from = 1; from <= rows; from += 10000) {
                FormTableIntraControlRule rule;
                rule.id = ++id;
                rule.leftExpression = sides[k][0];
                rule.rightExpression = sides[k][1];
                rule.relation = relations[k];
                rule.cycl = QStringLiteral("СТР[%1..%2]").arg(from).arg(std::min(rows, from + 9999));
                rules.append(rule);
            }
    }

    FormulaCellTable cellTable() const
    {
        FormulaCellTable cells(FormulaCellValues(), layout.totalColumns, layout.totalRows);
        for (int r = 1; r <= rows; ++r)
            for (int c = 2; c <= 11; ++c)
                cells.set(c + 1, kFixedRows + r + 1, dense[size_t(r - 1) * 12 + size_t(c)]);
        return cells;
    }

    // What a plain program does with the values keyed "<column>_<row>":
    // the digits of each key read in one pass, the value put into the
    // array, then the same four checks.
    int plainLoopFromKeys(std::vector<double> &into) const
    {
        into.assign(size_t(rows) * 12, 0.0);
        for (auto it = keyed.cbegin(); it != keyed.cend(); ++it) {
            const QString &key = it.key();
            int parts[2] = {0, 0};
            int part = 0;
            for (const QChar c : key) {
                if (c == QLatin1Char('_'))
                    part = 1;
                else
                    parts[part] = parts[part] * 10 + (c.unicode() - u'0');
            }
            const int column = parts[0] - 1;
            const int row = parts[1] - kFixedRows - 1;
            if (column >= 0 && column < 12 && row >= 1 && row <= rows)
                into[size_t(row - 1) * 12 + size_t(column)] = it.value();
        }
        return plainLoop(into);
    }

    int plainLoop() const { return plainLoop(dense); }

    // The same four checks written out: sums of integer cells rounded to
    // whole numbers, each operation's result to hundredths, "=" within 1e-9.
    int plainLoop(const std::vector<double> &values) const
    {
        const auto round0 = [](double v) { return numtext::roundHalfAwayFromZero(v, 0); };
        const auto round2 = [](double v) { return numtext::roundHalfAwayFromZero(v, 2); };
        int failed = 0;
        for (int r = 0; r < rows; ++r) {
            const double *v = &values[size_t(r) * 12];
            if (std::fabs(round0(v[11]) - round2(round0(v[2]) + round0(v[3]))) > 1e-9)
                ++failed;
            if (!(round0(v[10]) >= round2(round0(v[4]) + round0(v[5]))))
                ++failed;
            if (!(round2(round0(v[9]) * 2) > round2(round0(v[8]) + round0(v[7]))))
                ++failed;
            if (std::fabs(round2(round2(round0(v[2]) + round0(v[3])) * 2) - round0(v[10])) > 1e-9)
                ++failed;
        }
        return failed;
    }
};

enum class ScaleMode { recheck, firstDense, firstCold, firstFromKeys };

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Each iteration runs our check and then the plain loop; the ratio is of
// their totals.
void runScale(benchmark::State &state, ScaleMode mode)
{
    const ScaleTable table(int(state.range(0)));
    const IntraTableControlEvaluator evaluator;
    const PreparedIntraControls prepared = evaluator.prepare(table.rules);
    const FormulaCellTable kept = table.cellTable();
    double ours = 0, bare = 0, bareKeys = 0, preparing = 0;
    std::vector<double> bareArray;
    qint64 round = 0;
    for (auto _ : state) {
        // A cold check reads controls it has not read before: their
        // comments differ from every earlier round's.
        QList<FormTableIntraControlRule> rules = table.rules;
        if (mode == ScaleMode::firstCold) {
            const QString comment = QString::number(++round);
            for (FormTableIntraControlRule &rule : rules)
                rule.comment = comment;
        }
        auto start = std::chrono::steady_clock::now();
        QList<FormTableControlViolation> violations;
        if (mode == ScaleMode::recheck) {
            violations = evaluator.evaluate(QStringLiteral("Ф11"), table.layout, prepared, QStringLiteral("(1000)"), kept);
        } else if (mode == ScaleMode::firstDense || mode == ScaleMode::firstCold) {
            // The controls read again (reopen: as when a table is opened
            // again, which finds them in the process's cache of prepared
            // controls, so it is no first check; cold: never read before)
            // over the table of values the screen keeps, as the plain loop
            // reads its own array.
            const PreparedIntraControls fresh = evaluator.prepare(rules);
            preparing += elapsedMs(start);
            violations = evaluator.evaluate(QStringLiteral("Ф11"), table.layout, fresh, QStringLiteral("(1000)"), kept);
        } else {
            violations = evaluator.evaluate(QStringLiteral("Ф11"), table.layout, table.rules, QStringLiteral("(1000)"), table.keyed);
        }
        const double one = elapsedMs(start);
        start = std::chrono::steady_clock::now();
        int failed = table.plainLoop();
        bare += elapsedMs(start);
        if (mode == ScaleMode::firstFromKeys) {
            start = std::chrono::steady_clock::now();
            failed += table.plainLoopFromKeys(bareArray);
            bareKeys += elapsedMs(start);
        }
        benchmark::DoNotOptimize(failed);
        ours += one;
        state.SetIterationTime(one / 1000.0);
        if (!violations.isEmpty() || failed != 0)
            state.SkipWithError("unexpected violations");
    }
    const double n = double(state.iterations());
    const double lines = 4.0 * table.rows;
    state.counters["ours_ms"] = ours / n;
    state.counters["bare_ms"] = bare / n;
    if (mode == ScaleMode::firstDense || mode == ScaleMode::firstCold)
        state.counters["prepare_ms"] = preparing / n;
    state.counters["ns_per_line"] = ours / n * 1e6 / lines;
    bench_report::setRatio(state, ours, bare);
    if (mode == ScaleMode::firstFromKeys) {
        state.counters["bare_keys_ms"] = bareKeys / n;
        state.counters["ratio_keys"] = bareKeys > 0 ? ours / bareKeys : 0.0;
    }
}

void BM_ControlScale_Recheck(benchmark::State &state) { runScale(state, ScaleMode::recheck); }
// Not a first check: the prepared controls come from the process's cache.
void BM_ControlScale_Reopen(benchmark::State &state) { runScale(state, ScaleMode::firstDense); }
void BM_ControlScale_FirstCold(benchmark::State &state) { runScale(state, ScaleMode::firstCold); }
void BM_ControlScale_FirstFromKeys(benchmark::State &state) { runScale(state, ScaleMode::firstFromKeys); }
BENCHMARK(BM_ControlScale_Recheck)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlScale_Reopen)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlScale_FirstCold)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlScale_FirstFromKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A small table as most forms have it: 10 grid columns (2..11) by <rows>
// rows, column c holding r * c and column 11 holding 5r, with 10 column
// controls («ГР<c> >= ГР2», over every row in cycles of at most 10,000 rows)
// and one row control per 10 rows («СТР<10b+10> >= СТР<10b+1>» over the
// columns ГР[2..11]), all passing. The recheck (controls prepared and
// compiled once) beside a plain loop making the same comparisons over a
// dense array, rep by rep, the one or the other first in turn: what a
// control costs beyond its lines shows on the small tables.
struct MixTable {
    int rows;
    FormTableLayoutForEntry layout;
    std::vector<double> dense; // by data row and grid column
    QList<FormTableIntraControlRule> rules;

    explicit MixTable(int rowCount) : rows(rowCount)
    {
        layout.fixedRows = kFixedRows;
        layout.fixedColumns = kFixedColumns;
        layout.totalRows = kFixedRows + rows;
        layout.totalColumns = 11;
        dense.assign(size_t(rows) * 12, 0.0);
        for (int r = 1; r <= rows; ++r)
            for (int c = 2; c <= 11; ++c)
                dense[size_t(r - 1) * 12 + size_t(c)] = c == 11 ? 5.0 * r : double(r) * c;
        int id = 0;
        for (int c = 2; c <= 11; ++c)
            for (int from = 1; from <= rows; from += 10000) {
                FormTableIntraControlRule rule;
                rule.id = ++id;
                rule.leftExpression = QStringLiteral("ГР%1").arg(c);
                rule.rightExpression = QStringLiteral("ГР2");
                rule.relation = QStringLiteral(">=");
                rule.cycl = QStringLiteral("СТР[%1..%2]").arg(from).arg(std::min(rows, from + 9999));
                rules.append(rule);
            }
        for (int b = 0; b + 10 <= rows; b += 10) {
            FormTableIntraControlRule rule;
            rule.id = ++id;
            rule.leftExpression = QStringLiteral("СТР%1").arg(b + 10);
            rule.rightExpression = QStringLiteral("СТР%1").arg(b + 1);
            rule.relation = QStringLiteral(">=");
            rule.cycl = QStringLiteral("ГР[2..11]");
            rules.append(rule);
        }
    }

    FormulaCellTable cellTable() const
    {
        FormulaCellTable cells(FormulaCellValues(), layout.totalColumns, layout.totalRows);
        for (int r = 1; r <= rows; ++r)
            for (int c = 2; c <= 11; ++c)
                cells.set(c + 1, kFixedRows + r + 1, dense[size_t(r - 1) * 12 + size_t(c)]);
        return cells;
    }

    // The same comparisons written out, each cell rounded to a whole
    // number as an integer table's sums are (a whole number as it is, so the
    // floor pays for no call there).
    int plainLoop() const
    {
        const auto round0 = [](double v) { return std::trunc(v) == v ? v : numtext::roundHalfAwayFromZero(v, 0); };
        int failed = 0;
        for (int r = 0; r < rows; ++r) {
            const double *v = &dense[size_t(r) * 12];
            const double base = round0(v[2]);
            for (int c = 2; c <= 11; ++c)
                if (!(round0(v[c]) >= base))
                    ++failed;
        }
        for (int b = 0; b + 10 <= rows; b += 10) {
            const double *low = &dense[size_t(b) * 12];
            const double *high = &dense[size_t(b + 9) * 12];
            for (int c = 2; c <= 11; ++c)
                if (!(round0(high[c]) >= round0(low[c])))
                    ++failed;
        }
        return failed;
    }
};

void BM_ControlMix_Recheck(benchmark::State &state)
{
    const MixTable table(int(state.range(0)));
    const IntraTableControlEvaluator evaluator;
    const PreparedIntraControls prepared = evaluator.prepare(table.rules);
    const FormulaCellTable kept = table.cellTable();
    // The first check compiles; the rechecks reuse it.
    if (!evaluator.evaluate(QStringLiteral("Ф11"), table.layout, prepared, QStringLiteral("(1000)"), kept).isEmpty()) {
        state.SkipWithError("unexpected violations");
        return;
    }
    std::vector<double> ours, bare;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        double one = 0;
        int failed = 0;
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            const auto violations = evaluator.evaluate(QStringLiteral("Ф11"), table.layout, prepared, QStringLiteral("(1000)"), kept);
            one = elapsedMs(start);
            failed += int(violations.size());
        };
        const auto runBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            const int plain = table.plainLoop();
            benchmark::DoNotOptimize(plain);
            bare.push_back(elapsedMs(start));
            failed += plain;
        };
        oursFirst.run(runOurs, runBare);
        ours.push_back(one);
        state.SetIterationTime(one / 1000.0);
        if (failed != 0) {
            state.SkipWithError("unexpected violations");
            break;
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    const double oursMedian = ours.empty() ? 0 : ours[ours.size() / 2];
    const double bareMedian = bare.empty() ? 0 : bare[bare.size() / 2];
    state.counters["controls"] = double(table.rules.size());
    state.counters["ours_us"] = oursMedian * 1e3;
    state.counters["bare_us"] = bareMedian * 1e3;
    state.counters["ns_per_line"] = oursMedian * 1e6 / (11.0 * table.rows);
    bench_report::setRatio(state, oursMedian, bareMedian);
}
BENCHMARK(BM_ControlMix_Recheck)->Arg(500)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first check of the same tables: controls never read before (their
// comments differ from every earlier round's, so the process's cache of
// prepared controls has none of them) read, compiled and checked, beside
// the same plain loop, rep by rep, the one or the other first in turn.
void BM_ControlMix_FirstCold(benchmark::State &state)
{
    const MixTable table(int(state.range(0)));
    const IntraTableControlEvaluator evaluator;
    const FormulaCellTable kept = table.cellTable();
    std::vector<double> ours, bare, preparing;
    bench_report::Turns oursFirst;
    qint64 round = 0;
    for (auto _ : state) {
        QList<FormTableIntraControlRule> rules = table.rules;
        const QString comment = QStringLiteral("cold %1").arg(++round);
        for (FormTableIntraControlRule &rule : rules)
            rule.comment = comment;
        double one = 0;
        int failed = 0;
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            const PreparedIntraControls fresh = evaluator.prepare(rules);
            preparing.push_back(elapsedMs(start));
            const auto violations = evaluator.evaluate(QStringLiteral("Ф11"), table.layout, fresh, QStringLiteral("(1000)"), kept);
            one = elapsedMs(start);
            failed += int(violations.size());
        };
        const auto runBare = [&] {
            const auto start = std::chrono::steady_clock::now();
            const int plain = table.plainLoop();
            benchmark::DoNotOptimize(plain);
            bare.push_back(elapsedMs(start));
            failed += plain;
        };
        oursFirst.run(runOurs, runBare);
        ours.push_back(one);
        state.SetIterationTime(one / 1000.0);
        if (failed != 0) {
            state.SkipWithError("unexpected violations");
            break;
        }
    }
    const auto medianOf = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["controls"] = double(table.rules.size());
    state.counters["ours_us"] = medianOf(ours) * 1e3;
    state.counters["prepare_us"] = medianOf(preparing) * 1e3;
    state.counters["bare_us"] = medianOf(bare) * 1e3;
    state.counters["us_per_control"] = medianOf(ours) * 1e3 / double(table.rules.size());
    bench_report::setRatio(state, medianOf(ours), medianOf(bare));
}
BENCHMARK(BM_ControlMix_FirstCold)->Arg(500)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
