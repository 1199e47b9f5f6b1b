// A read-only table of 2,000 rows and 60 columns printed to Excel and Word.
#include "shared/services/export/office_table_documents.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one table in memory and times turning it into the bytes of an xlsx and of a docx
// document. Both benchmarks take the table from bigTable before their loops, which builds it on
// the first call and then hands out the same object, so its making is not timed. The "bytes"
// counter holds the size from the last iteration.
struct Table {
    QStringList headers;
    QList<QStringList> rows;
};

const Table &bigTable()
{
    static const Table table = [] {
        Table t;
        for (int c = 0; c < 60; ++c)
            t.headers.append(QStringLiteral("Графа %1").arg(c + 1));
        for (int r = 0; r < 2000; ++r) {
            QStringList row;
            row.reserve(60);
            row.append(QStringLiteral("Учреждение №%1").arg(r + 1));
            // Column 0 is the name, so the numbers start at c = 1. Row 1, column 2 gives (61 + 34)
            // % 100000 / 10.0, printed as "9.5"; the remainder keeps each figure below 10,000.
            for (int c = 1; c < 60; ++c)
                row.append(QString::number((r * 61 + c * 17) % 100000 / 10.0, 'f', 1));
            t.rows.append(row);
        }
        return t;
    }();
    return table;
}

void BM_ReadOnlyTableToXlsx(benchmark::State &state)
{
    const Table &t = bigTable();
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes = buildReadOnlyTableXlsxBytes(t.headers, t.rows, QStringLiteral("Свод"), QStringLiteral("Разбивка"));
        // A result without bytes shows as a "bytes" counter of 0 instead of stopping the run.
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ReadOnlyTableToXlsx)->Unit(benchmark::kMillisecond);

void BM_ReadOnlyTableToDocx(benchmark::State &state)
{
    const Table &t = bigTable();
    qint64 size = 0;
    for (auto _ : state) {
        const auto built = buildReadOnlyTableDocxBytes(t.headers, t.rows, QStringLiteral("Свод"), QStringLiteral("Разбивка"));
        size = built.bytes ? built.bytes->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ReadOnlyTableToDocx)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
