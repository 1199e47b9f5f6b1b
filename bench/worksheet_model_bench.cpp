// Grid data model: store writes and reads, number and date formatting,
// row geometry look-ups.
#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet/core/geometry/span_list.h"
#include "worksheet/core/models/cell_format.h"

#include "bench_report.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <random>

using namespace worksheet;

namespace {

// Times the sparse store, the cell formatter and the row geometry on their own, with no view
// involved. writeBatch fills the store that the write benchmark times and that the two read
// benchmarks scan, one through valueAt and the other through getCell. The two format benchmarks
// each prepare a million values and pass them to formatMillion, which holds the timed loop. Input
// is prepared ahead of the timed loops, except in the write benchmark, where creating the store
// belongs to the round.
constexpr int kRows = 2000;
constexpr int kColumns = 60;
constexpr int kWrites = 100000;

void writeBatch(SparseWorksheetData &store)
{
    store.batchUpdate([](WorksheetDataBatch &batch) {
        // Fills row by row: the last write, i = 99,999, lands on row 1666, column 39. So 100,000
        // of the 120,000 cells hold a number and the read passes meet both filled and empty cells.
        // kWrites must not exceed kRows * kColumns, or the rows would run past the store.
        for (int i = 0; i < kWrites; ++i)
            batch.setCell(CellCoordinate(i / kColumns, i % kColumns), CellValue::number(i * 0.5));
    });
}

void BM_BatchWrite100k(benchmark::State &state)
{
    for (auto _ : state) {
        // A new store each round makes the writes land in an empty grid instead of overwriting the
        // previous round's values.
        SparseWorksheetData store(kRows, kColumns);
        writeBatch(store);
        benchmark::DoNotOptimize(store.valueCount());
        // Handles pending events within the round, so that they do not pile up across rounds.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_BatchWrite100k)->Unit(benchmark::kMillisecond);

void BM_FullReadPass(benchmark::State &state)
{
    SparseWorksheetData store(kRows, kColumns);
    writeBatch(store);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        double sum = 0;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (const CellValue *value = store.valueAt(CellCoordinate(row, column)))
                    sum += value->numberValue();
        benchmark::DoNotOptimize(sum);
    }
    // Empty cells add nothing to the sum but are still looked up, so a round counts as 120,000
    // items.
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FullReadPass)->Unit(benchmark::kMillisecond);

void BM_FullReadPassOptional(benchmark::State &state)
{
    SparseWorksheetData store(kRows, kColumns);
    writeBatch(store);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        int found = 0;
        // Same cells as BM_FullReadPass, but each look-up yields an optional; has_value() adds 1
        // for a filled cell and 0 for an empty one.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                found += store.getCell(CellCoordinate(row, column)).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FullReadPassOptional)->Unit(benchmark::kMillisecond);

void formatMillion(benchmark::State &state, const CellFormat &format, const std::vector<CellValue> &values)
{
    for (auto _ : state) {
        // Summing the lengths gives every formatted string a use, so the compiler cannot drop the
        // work.
        qsizetype length = 0;
        for (const CellValue &value : values)
            length += format.format(value).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}

void BM_FormatNumbersGrouped(benchmark::State &state)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> distribution(-1e7, 1e7);
    std::vector<CellValue> values;
    values.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        values.push_back(CellValue::number(distribution(random)));
    formatMillion(state, CellFormat(CellFormatType::number, QStringLiteral("#,##0.00")), values);
}
BENCHMARK(BM_FormatNumbersGrouped)->Unit(benchmark::kMillisecond);

void BM_FormatDates(benchmark::State &state)
{
    std::vector<CellValue> values;
    values.reserve(1000000);
    const QDateTime start(QDate(2000, 1, 1), QTime(8, 30));
    // The steps are 59 min 31 s apart, so the text keeps changing. The product passes the 32-bit
    // limit from i = 601,368 on, hence the qint64 cast before multiplying.
    for (int i = 0; i < 1000000; ++i)
        values.push_back(CellValue::date(start.addSecs(qint64(i) * 3571)));
    formatMillion(state, CellFormat(CellFormatType::date, QStringLiteral("yyyy-mm-dd hh:mm")), values);
}
BENCHMARK(BM_FormatDates)->Unit(benchmark::kMillisecond);

void BM_SpanListLookups(benchmark::State &state)
{
    constexpr int kCount = 1000000;
    SpanList rows(kCount, {}, 24);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> index(0, kCount - 1);
    std::uniform_real_distribution<double> size(0, 120);
    for (int i = 0; i < 10000; ++i)
        rows.setSize(index(random), size(random));
    // Must follow the setSize calls, because they change the total height that bounds the
    // positions.
    std::uniform_real_distribution<double> position(0, rows.totalSize());
    std::vector<double> positions(4096);
    std::vector<int> indices(4096);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = position(random);
        indices[i] = index(random);
    }
    size_t i = 0;
    for (auto _ : state) {
        // Masking with 4095 wraps the counter over the 4096 prepared queries (4096 becomes 0),
        // which works only while the vectors' size is a power of two and matches the mask.
        const size_t k = i++ & 4095;
        benchmark::DoNotOptimize(rows.indexAtPosition(positions[k]));
        benchmark::DoNotOptimize(rows.positionAt(indices[k]));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SpanListLookups);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Removes the flags it recognises from argc and argv, so the check below sees only the
    // leftovers.
    benchmark::Initialize(&argc, argv);
    bench_report::addLoadContext();
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    bench_report::printLoadAtEnd();
    benchmark::Shutdown();
    return 0;
}
