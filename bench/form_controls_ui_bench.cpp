// The controls list at 30,000 stored controls: a reload with a comment text
// from the moment the typing pause ends to the painted dense list, beside
// the bare store read of the same list (target: under 50 ms). The texts
// alternate between two that a quarter of the controls carry. Data is
// generated at start-up; ORV_BENCH_SCALE (0 < s <= 1) shrinks it.

#include "form_controls_bench_data.h"

#include "core/async/serial_executor.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/presentation/form_controls_dense_list.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

void waitForState(FormControlsViewModel &vm)
{
    QEventLoop loop;
    QObject::connect(&vm, &FormControlsViewModel::stateChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ReloadToPaintedList(benchmark::State &state)
{
    auto store = std::make_shared<LocalFormControlsRepository>(listYear().year->main());
    auto executor = std::make_shared<SerialExecutor>();
    FormControlsViewModel vm(store, executor);
    FormControlsDenseList list;
    list.resize(800, 400);
    list.show();
    vm.load();
    while (!vm.ready() || vm.ready()->contentEpoch < 1)
        waitForState(vm);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The typing and its pause, outside the measure; then the reload
        // the timer starts, with the text in force.
        const int typed = vm.ready()->contentEpoch;
        vm.setCommentSubstring(round++ % 2 ? QStringLiteral("кроме") : QStringLiteral("ФАП"));
        while (vm.ready()->contentEpoch == typed)
            waitForState(vm);
        state.ResumeTiming();
        const int epoch = vm.ready()->contentEpoch;
        vm.setKind(FormControlKind::intraTable);
        while (vm.ready()->contentEpoch == epoch)
            waitForState(vm);
        FormControlsDenseList::Inputs in;
        in.contentEpoch = vm.ready()->contentEpoch;
        in.controls = vm.ready()->controls;
        list.setInputs(std::move(in));
        benchmark::DoNotOptimize(list.grab());
        state.counters["rows"] = double(vm.ready()->controls.size());
    }
    vm.close();
    executor->drain();
}

void BM_ReloadBareStoreRead(benchmark::State &state)
{
    LocalFormControlsRepository store(listYear().year->main());
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadControls(FormControlListFilter::all, FormControlKind::intraTable,
                                                    QStringLiteral("Ф11"), QStringLiteral("(1000)"),
                                                    FormControlsReady::allOrigins(),
                                                    round++ % 2 ? QStringLiteral("кроме") : QStringLiteral("ФАП")));
}

} // namespace

BENCHMARK(BM_ReloadToPaintedList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadBareStoreRead)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
