// The program's start measured from outside: from the moment it is spawned
// to the first paint of the home screen it reports (ORVANTA_PRINT_HOME_PAINT_TIME),
// beside a bare Qt Widgets program that shows a main window with a label
// (startup_bare_window), spawned alternately in the same run. Both inherit the
// display of the run (offscreen when there is none). The program runs from a
// folder of its own (it keeps its settings beside itself) with a year of 100
// forms, its databases copied afresh before every start, all in a temporary
// folder. Ours and the bare start in turn, the one or the other first.
// Medians of the starts are printed with their ratio, and the processor time
// each took up to its first paint (as each program reports it) with its
// ratio_cpu; the processor time to the end of the process beside it
// (ratio_cpu_to_exit).
//
// ORVANTA_STARTUP_BENCH_PREVIOUS=<folder holding an earlier orvanta and its
// libapp.so> starts that build too, in turn with the two others, so that a
// change is measured before and after in the same minutes
// (previous_median_ms, previous_min_ms, previous_ratio).
// ORVANTA_STARTUP_BENCH_KEEP=1 keeps the run folders and prints their paths,
// to profile one start by hand.

#include "core/database/sqlite_platform.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/database/year_database_session_service.h"

#include "bench_report.h"
#include "bench_year.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using bench_report::median;

constexpr int kForms = 100;
const char *const kYearFiles[] = {"database/2025/main.db", "database/2025/data0.db"};

// A temporary folder holding our program (hard-linked where the file system
// allows, else copied), its settings and a pristine year.
struct RunFolder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/orvanta-startup-bench-XXXXXX")};
    QString root;
    QString program;
    QString pristine;

    explicit RunFolder(const QString &binDir)
    {
        root = dir.path();
        if (qEnvironmentVariableIsSet("ORVANTA_STARTUP_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::printf("run folder %s for %s\n", qPrintable(root), qPrintable(binDir));
        }
        program = root + QStringLiteral("/orvanta");
        // The program and whatever library sits beside it ($ORIGIN).
        for (const QString &name : QDir(binDir).entryList({QStringLiteral("orvanta"), QStringLiteral("libapp.so")}, QDir::Files)) {
            const QByteArray from = (binDir + QLatin1Char('/') + name).toLocal8Bit();
            const QByteArray to = (root + QLatin1Char('/') + name).toLocal8Bit();
            if (::link(from.constData(), to.constData()) != 0)
                QFile::copy(QString::fromLocal8Bit(from), QString::fromLocal8Bit(to));
        }
        AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(root);
        AppRuntimeConfigChanges changes;
        changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), root + QStringLiteral("/database")}};
        changes.activeDatabasePath = root + QStringLiteral("/database");
        changes.year = 2025;
        settings = settings.copyWith(changes);
        writeYearOfForms(root, settings, kForms);
        saveAppRuntimeConfig(root, settings);
        pristine = root + QStringLiteral("/pristine");
        QDir().mkpath(pristine);
        for (const char *file : kYearFiles)
            QFile::copy(root + QLatin1Char('/') + QLatin1String(file), pristine + QLatin1Char('/') + QFileInfo(QLatin1String(file)).fileName());
    }

    void restoreYear() const
    {
        for (const char *file : kYearFiles) {
            const QString target = root + QLatin1Char('/') + QLatin1String(file);
            QFile::remove(target);
            QFile::copy(pristine + QLatin1Char('/') + QFileInfo(QLatin1String(file)).fileName(), target);
        }
    }
};

RunFolder &runFolder()
{
    static RunFolder folder(QStringLiteral(ORVANTA_PROGRAM_DIR));
    return folder;
}

RunFolder *previousRunFolder()
{
    static const QString binDir = qEnvironmentVariable("ORVANTA_STARTUP_BENCH_PREVIOUS");
    if (binDir.isEmpty())
        return nullptr;
    static RunFolder folder(binDir);
    return &folder;
}

struct Start {
    double paintMs = -1;    // from the spawn to the reported paint
    double paintCpuMs = -1; // processor time up to the reported paint (its own report)
    double cpuMs = 0;       // user and system time of the whole run, to its end
};

// Spawns the program, reads its report and waits for it to end. Answers the
// milliseconds from the spawn to the reported paint (negative when the
// program reported none) and the processor time the program took.
Start spawnUntilPaint(const QString &program, std::string *failure)
{
    int out[2];
    if (::pipe(out) != 0) {
        *failure = "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray path = program.toLocal8Bit();
    char *args[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        *failure = "cannot start " + path.toStdString();
        return {};
    }
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Start result;
    result.cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
                   + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
    const std::string key = "home_paint_monotonic_ns ";
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        *failure = path.toStdString() + " reported no paint; output: " + text;
        return result;
    }
    const long long paintNs = std::stoll(text.substr(at + key.size()));
    const long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    result.paintMs = double(paintNs - startNs) / 1e6;
    // An earlier build may not report it.
    const std::string cpuKey = "home_paint_cpu_ns ";
    if (const size_t cpuAt = text.find(cpuKey); cpuAt != std::string::npos)
        result.paintCpuMs = double(std::stoll(text.substr(cpuAt + cpuKey.size()))) / 1e6;
    return result;
}


void BM_ExecToHomePaint(benchmark::State &state)
{
    RunFolder &folder = runFolder();
    RunFolder *previous = previousRunFolder();
    const QString bare = QStringLiteral(ORVANTA_BARE_WINDOW);
    std::vector<double> ours, bares, previousRuns, oursCpu, bareCpu, oursExitCpu, bareExitCpu, previousCpu;
    std::string failure;
    bench_report::Turns turns;
    for (auto _ : state) {
        state.PauseTiming();
        folder.restoreYear();
        if (previous)
            previous->restoreYear();
        state.ResumeTiming();
        // The one or the other first in turn.
        Start o, b;
        // A failed start of the first leaves the second unstarted.
        bool failed = false;
        turns.run(
            [&] {
                if (!failed)
                    failed = (o = spawnUntilPaint(folder.program, &failure)).paintMs < 0;
            },
            [&] {
                if (!failed)
                    failed = (b = spawnUntilPaint(bare, &failure)).paintMs < 0;
            });
        const Start p = !previous || b.paintMs < 0 ? Start{0, 0} : spawnUntilPaint(previous->program, &failure);
        if (o.paintMs < 0 || b.paintMs < 0 || p.paintMs < 0) {
            state.SkipWithError(failure.c_str());
            break;
        }
        if (o.paintCpuMs < 0 || b.paintCpuMs < 0) {
            state.SkipWithError("a start reported no processor time at its paint");
            break;
        }
        state.SetIterationTime(o.paintMs / 1000.0);
        ours.push_back(o.paintMs);
        bares.push_back(b.paintMs);
        oursCpu.push_back(o.paintCpuMs);
        bareCpu.push_back(b.paintCpuMs);
        oursExitCpu.push_back(o.cpuMs);
        bareExitCpu.push_back(b.cpuMs);
        if (previous) {
            previousRuns.push_back(p.paintMs);
            previousCpu.push_back(p.paintCpuMs >= 0 ? p.paintCpuMs : p.cpuMs);
        }
    }
    // Processor time to the first paint, as each program reports it at the
    // same point (a turn of the event loop after the paint).
    state.counters["ours_cpu_median_ms"] = median(oursCpu);
    state.counters["bare_cpu_median_ms"] = median(bareCpu);
    state.counters["ratio_cpu"] = median(bareCpu) > 0 ? median(oursCpu) / median(bareCpu) : 0.0;
    // And to the end of the process: ours then also begins what the home
    // screen does once shown (the version check) and closes its year.
    state.counters["ours_cpu_to_exit_median_ms"] = median(oursExitCpu);
    state.counters["bare_cpu_to_exit_median_ms"] = median(bareExitCpu);
    state.counters["ratio_cpu_to_exit"] = median(bareExitCpu) > 0 ? median(oursExitCpu) / median(bareExitCpu) : 0.0;
    if (!previousRuns.empty()) {
        state.counters["previous_cpu_median_ms"] = median(previousCpu);
        state.counters["previous_median_ms"] = median(previousRuns);
        state.counters["previous_min_ms"] = *std::min_element(previousRuns.begin(), previousRuns.end());
        state.counters["previous_ratio"] = median(bares) > 0 ? median(previousRuns) / median(bares) : 0.0;
    }
    const double oursMedian = median(ours), bareMedian = median(bares);
    state.counters["ours_median_ms"] = oursMedian;
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["ours_min_ms"] = ours.empty() ? 0 : *std::min_element(ours.begin(), ours.end());
    state.counters["bare_min_ms"] = bares.empty() ? 0 : *std::min_element(bares.begin(), bares.end());
    bench_report::setRatio(state, oursMedian, bareMedian);
}

} // namespace

BENCHMARK(BM_ExecToHomePaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // The programs started inherit the display; without one they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_PRINT_HOME_PAINT_TIME", "1");
    QCoreApplication application(argc, argv);
    initSqliteForPlatform();
    return bench_report::runAll(argc, argv);
}
