// The dump tool beside mdbtools' own mdb-json on the Jet 3 sample: rows per
// second for one large table in-process, and for the whole file as processes.
#include "dumptool/mdb_access_engine.h"
#include "dumptool/year_dump.h"

#include "bench_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Measures one table and the whole sample file in two ways: through MdbAccessEngine and YearDump,
// and through external processes started with QProcess. The in-process benchmarks open the sample
// inside the timed loop, and BM_OpenSample times that opening alone, so its share of the table
// figure can be told. The process benchmarks wait for each child before going on, so their figures
// include process start-up. Both mdb-json benchmarks end with an error when the executable is not
// found.
const QString kSample = QStringLiteral(ORVANTA_SHARED_DIR "/fixtures/mdb/nwind.mdb");
// Only a multiplier for the items-per-second figure; the loops do not count the rows they read.
// Another sample file needs its own number here, or the rate is wrong while the times stay right.
const qint64 kOrderDetailsRows = 2155;

void BM_DumpOrderDetailsInProcess(benchmark::State &state)
{
    dumptool::MdbAccessEngine engine;
    QTemporaryDir dir;
    dumptool::YearDump dump(engine, [](const QString &) {});
    for (auto _ : state) {
        auto db = engine.open(kSample);
        auto rows = db->selectAll(QStringLiteral("Order Details"));
        dump.writeRowsAsJson(*rows, dir.filePath(QStringLiteral("od.json")), QStringLiteral("Order Details"));
    }
    state.SetItemsProcessed(state.iterations() * kOrderDetailsRows);
}
BENCHMARK(BM_DumpOrderDetailsInProcess)->Unit(benchmark::kMillisecond);

void BM_OpenSample(benchmark::State &state)
{
    dumptool::MdbAccessEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.open(kSample));
}
BENCHMARK(BM_OpenSample)->Unit(benchmark::kMillisecond);

void BM_MdbJsonOrderDetails(benchmark::State &state)
{
    const QString mdbJson = QStandardPaths::findExecutable(QStringLiteral("mdb-json"));
    if (mdbJson.isEmpty()) {
        state.SkipWithError("mdb-json is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        // The output is discarded by the system, so neither a pipe nor a disk file adds to the
        // child's time.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(mdbJson, {kSample, QStringLiteral("Order Details")});
        // -1 waits without limit; the default of 30 seconds could cut a slow run short.
        p.waitForFinished(-1);
    }
    state.SetItemsProcessed(state.iterations() * kOrderDetailsRows);
}
BENCHMARK(BM_MdbJsonOrderDetails)->Unit(benchmark::kMillisecond);

void BM_ToolProcessWholeSample(benchmark::State &state)
{
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/OrvantaMdbDump");
    QTemporaryDir in;
    // The copy is made once, before the loop, so its cost stays out of the figure.
    QFile::copy(kSample, in.filePath(QStringLiteral("ovtmain.mdb")));
    for (auto _ : state) {
        // A fresh output directory for each run, so no run meets the files of the one before.
        QTemporaryDir out;
        QProcess p;
        p.start(exe, {QStringLiteral("--input"), in.path(), QStringLiteral("--output"), out.path()});
        p.waitForFinished(-1);
    }
}
BENCHMARK(BM_ToolProcessWholeSample)->Unit(benchmark::kMillisecond);

void BM_MdbJsonProcessWholeSample(benchmark::State &state)
{
    const QString mdbJson = QStandardPaths::findExecutable(QStringLiteral("mdb-json"));
    if (mdbJson.isEmpty()) {
        state.SkipWithError("mdb-json is not installed");
        return;
    }
    dumptool::MdbAccessEngine engine;
    // The table names are read before the loop; the timed part is one mdb-json process per table,
    // one after the other.
    const QStringList tables = engine.open(kSample)->tableNames();
    for (auto _ : state) {
        for (const QString &t : tables) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(mdbJson, {kSample, t});
            p.waitForFinished(-1);
        }
    }
}
BENCHMARK(BM_MdbJsonProcessWholeSample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // BM_ToolProcessWholeSample asks for applicationDirPath, which needs the application object to
    // exist first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_report::addLoadContext();
    benchmark::RunSpecifiedBenchmarks();
    bench_report::printLoadAtEnd();
    return 0;
}
