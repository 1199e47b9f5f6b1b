// The desktop shell: from the start of the program to the first paint of the
// home screen, and a switch of the report year (close the pair, open the
// other, rebuild the screens), each beside the bare reopening of the pair.
// Years with 100 forms of two tables each are made at run time. The start is
// measured beside a bare Qt window (a main window of the same size with a
// label) shown and painted in the same run; the ratio is printed.

#include "client/presentation/app.h"
#include "client/presentation/home_screen.h"
#include "client/presentation/orvanta_app_shell.h"
#include "core/router/orvanta_router.h"
#include "client/presentation/orvanta_desktop_bootstrap.h"
#include "client/presentation/orvanta_desktop_root.h"
#include "client/presentation/orvanta_local_startup.h"
#include "core/database/sqlite_platform.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/database/year_database_session_service.h"

#include "bench_report.h"
#include "bench_year.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace {

constexpr int kForms = 100;

void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

HomeScreen *homeOf(App *app)
{
    return app && app->shell() ? qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) : nullptr;
}

// The home screen is on top and no longer covered by the waiting view.
bool homeShown(App *app)
{
    return homeOf(app) && !app->shell()->isWaiting() && app->userSession()->isInitialized();
}

struct Storage {
    QTemporaryDir dir;
    QString root;
    AppRuntimeConfig settings;

    Storage()
    {
        root = dir.path();
        settings = loadOrCreateAppRuntimeConfig(root);
        AppRuntimeConfigChanges changes;
        changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), root + QStringLiteral("/database")}};
        changes.activeDatabasePath = root + QStringLiteral("/database");
        for (int year : {2024, 2025}) {
            changes.year = year;
            settings = settings.copyWith(changes);
            writeYearOfForms(root, settings, kForms);
        }
        changes.year = 2025;
        settings = settings.copyWith(changes);
        saveAppRuntimeConfig(root, settings);
    }
};

Storage &storage()
{
    static Storage s;
    return s;
}

// The bare window: created, shown and painted once. Answers milliseconds.
double bareWindowFirstPaint()
{
    const auto start = std::chrono::steady_clock::now();
    {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("Подождите, выполняется подготовка…")));
        window.resize(1280, 720);
        window.show();
        QCoreApplication::processEvents();
        window.grab();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

void BM_StartToHomePaint(benchmark::State &state)
{
    Storage &s = storage();
    double ours = 0, bare = 0;
    for (auto _ : state) {
        // A fresh copy of the storage per start, as a new process would find it.
        state.PauseTiming();
        QTemporaryDir copy;
        const QString root = copy.path();
        QDir().mkpath(root + QStringLiteral("/database/2025"));
        for (const char *file : {"database/2025/main.db", "database/2025/data0.db"})
            QFile::copy(s.root + QLatin1Char('/') + QLatin1String(file), root + QLatin1Char('/') + QLatin1String(file));
        AppRuntimeConfig settings = s.settings;
        AppRuntimeConfigChanges changes;
        changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), root + QStringLiteral("/database")}};
        changes.activeDatabasePath = root + QStringLiteral("/database");
        saveAppRuntimeConfig(root, settings.copyWith(changes));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            OrvantaDesktopBootstrap::Options options;
            options.applicationRoot = root;
            OrvantaDesktopBootstrap bootstrap(options);
            bootstrap.resize(1280, 720);
            bootstrap.show();
            spinUntil([&] { return bootstrap.prepared().has_value() || bootstrap.failureText().has_value(); });
            spinUntil([&] { return bootstrap.desktopRoot() && bootstrap.desktopRoot()->localStartup() && bootstrap.desktopRoot()->localStartup()->app(); });
            App *app = bootstrap.desktopRoot()->localStartup()->app();
            spinUntil([&] { return homeShown(app); });
            if (!homeShown(app)) {
                fprintf(stderr, "shell=%p top=%p waiting=%d init=%d loc=%s\n", (void *)app->shell(),
                        app->shell() ? (void *)app->shell()->topPageWidget() : nullptr,
                        app->shell() ? int(app->shell()->isWaiting()) : -1, int(app->userSession()->isInitialized()),
                        app->router() ? qPrintable(app->router()->currentLocation()) : "-");
                QFile log(root + QStringLiteral("/orvanta.log"));
                if (log.open(QIODevice::ReadOnly))
                    fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
                state.SkipWithError("the home screen did not show");
                break;
            }
            // The first paint: the offscreen platform exposes lazily, so the
            // screen is drawn once here the way the window would draw it.
            homeOf(app)->grab();
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            ours += std::chrono::duration<double, std::milli>(end - start).count();
        }
        // Everything of this start goes before the next one opens the files.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.PauseTiming();
        bare += bareWindowFirstPaint();
        state.ResumeTiming();
    }
    state.counters["bare_window_ms"] = bare / double(state.iterations());
    bench_report::setRatio(state, ours, bare);
}

// The bare library: opening the pair of the configured year, no widgets.
void BM_OpenPairOnly(benchmark::State &state)
{
    Storage &s = storage();
    for (auto _ : state) {
        YearSqliteDatabases pair = YearDatabaseSessionService(s.root).openYearDatabasesForConfig(s.settings);
        pair.closeBoth();
    }
}

void BM_YearSwitch(benchmark::State &state)
{
    Storage &s = storage();
    const YearSqliteDatabases pair = YearDatabaseSessionService(s.root).openYearDatabasesForConfig(s.settings);
    App app(s.root, s.settings, pair);
    app.resize(1280, 720);
    app.show();
    spinUntil([&] { return app.userSession()->isInitialized(); });
    int year = 2025;
    for (auto _ : state) {
        year = year == 2025 ? 2024 : 2025;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        app.sessionData().switchReportYear(&app, year, [&](const std::optional<QString> &) { done = true; });
        spinUntil([&] { return done && homeShown(&app); });
        homeOf(&app)->grab();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The bare library: close the pair and open the other year's.
void BM_PersistAndReopenOnly(benchmark::State &state)
{
    Storage &s = storage();
    YearDatabaseSessionService sessions(s.root);
    AppRuntimeConfig config = s.settings;
    YearSqliteDatabases pair = sessions.openYearDatabasesForConfig(config);
    for (auto _ : state) {
        AppRuntimeConfigChanges changes;
        changes.year = config.year == 2025 ? 2024 : 2025;
        config = config.copyWith(changes);
        pair = sessions.persistAndReopen(pair, config);
    }
    pair.closeBoth();
}

} // namespace

BENCHMARK(BM_StartToHomePaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenPairOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_YearSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PersistAndReopenOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initSqliteForPlatform();
    return bench_report::runAll(argc, argv);
}
