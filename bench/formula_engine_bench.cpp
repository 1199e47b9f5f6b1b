// Speed of the formula engine on realistic sizes:
// - one-table check of a 200-row x 30-column integer table with 300 controls,
//   100 of them cycling over all 200 rows (target: under 20 ms on one core);
// - decoding «Ф11Т[1000]СТР[1..300]ГР[3..40]» on a table with 600 title cells
//   (target: under 20 ms);
// - several-table evaluation of 5,000 inter-table controls over 20 tables of
//   6,000 cells each (controls per second).
#include "shared/domain/intra_table_control_evaluator.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"
#include "support/fixture_year.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
