// Installing a year pack into a large year, beside the bare libraries in
// the same run:
// - the year's backup (our DirectoryZipBackup) against libzip zipping the
//   same folder in one loop;
// - unpacking the pack (our ZipExtractService) against libzip reading every
//   entry into files;
// - the whole installation (backup, forms, controls, content SQL, files,
//   versions) on the program's own local stores.
// The year's size comes from ORVANTA_BENCH_YEAR_MB (data0.db, default 200)
// and its templates from ORVANTA_BENCH_TEMPLATES (default 3000); the figure
// the road is judged by is 1 GB of data0.db, 150 MB of main.db. Peak
// resident memory is printed beside the times.
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/year_pack_installer.h"
#include "features/updates/data/zip_extract_service.h"
#include "shared/services/backup/directory_zip_backup.h"
#include "shared/services/database/year_database_session_service.h"
#include "shared/services/export/zip_bytes.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Builds one synthetic year folder and one pack archive under a temporary directory, then times
// backup, unpacking and installation on them. BenchYear::shared creates both on first use, ahead
// of the caller's timed loop, and the benchmarks share them. Backup and unpacking each have a
// counterpart that does the job with plain libzip calls. The installation changes the shared year,
// so it ends each round by deleting the forms it added and the backups folder. Each benchmark
// finishes with report, which attaches memory and load figures.
qint64 envNumber(const char *name, qint64 fallback)
{
    const char *v = std::getenv(name);
    // Only an unset variable takes the fallback; text that does not start with a number reads as
    // 0.
    return v ? std::atoll(v) : fallback;
}

qint64 peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the division. It is the high-water mark of the
    // whole process and never falls, so a benchmark's figure also includes the peaks of those run
    // before it and of building the year.
    return usage.ru_maxrss / 1024;
}

double loadAverage()
{
    double load = 0;
    // The first field is the one-minute average. Where the file cannot be read, load stays 0.
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing folders, so the parent path has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// One large year and one pack, made once per run.
struct BenchYear {
    // Removes the whole tree when destroyed. The year, the pack, the bare archive and the backups
    // folder all lie below it.
    QTemporaryDir root;
    QString storage;
    QString yearDir;
    QString packZip;
    AppRuntimeConfig config;
    FixtureYear::Ids ids;

    BenchYear()
    {
        storage = root.filePath(QStringLiteral("db"));
        yearDir = storage + QStringLiteral("/2025");
        FrsFormData form;
        QList<ControlRecord> controls;
        {
            // The form and the controls are read into plain values inside this block and the year
            // is closed before it ends, so fillUserData can then write data0.db through its own
            // connection.
            FixtureYear year = FixtureYear::create(yearDir, 2025);
            ids = year.ids();
            LocalReportFormsRepository forms(year.databases().main, root.path());
            form = forms.exportForm(ids.formF11);
            controls = LocalFormControlsRepository(year.main()).loadAllControlsForForm(QStringLiteral("Ф11"));
            year.close();
        }
        fillUserData(envNumber("ORVANTA_BENCH_YEAR_MB", 200));
        const qint64 templates = envNumber("ORVANTA_BENCH_TEMPLATES", 3000);
        // Each file is 4096 bytes of one repeated letter, from 'a' for t0 to 'z' for t25 and 'a'
        // again for t26. Such content deflates to very little, so these files weigh on a backup
        // mainly by their number.
        for (qint64 i = 0; i < templates; ++i)
            writeFile(yearDir + QStringLiteral("/forms/t%1.docx").arg(i), QByteArray(4096, char('a' + i % 26)));

        // The pack: 60 forms (Ф11 once more under 60 names), 5 control files, 10 scripts.
        QList<std::pair<QString, QByteArray>> entries;
        entries.append({QStringLiteral("meta.json"), R"({"kind":"year","year":2025,"yearPackVersion":"bench"})"});
        for (int i = 0; i < 60; ++i) {
            FrsFormData copy = form;
            // The copies are named Ф100 to Ф159 and differ in nothing else. BM_InstallYearPack
            // deletes them by a pattern that relies on this range, so change the two together.
            copy.formName = QStringLiteral("Ф%1").arg(100 + i);
            // arg() replaces every %1, giving for example forms/Ф100/Ф100.frs.
            entries.append({QStringLiteral("forms/%1/%1.frs").arg(copy.formName),
                            encodeCp1251Bytes(FrsFileService().buildFileContent(copy))});
            entries.append({QStringLiteral("forms/%1/forms/%1.docx").arg(copy.formName), QByteArray(20000, 'x')});
        }
        for (int i = 0; i < 5; ++i)
            entries.append({QStringLiteral("controls/%1.ovt").arg(i), encodeCp1251Bytes(ControlsOvtCodec::encode(controls))});
        // The number is padded to two digits, 00.sql to 09.sql, so sorting by name equals sorting
        // by number. IF NOT EXISTS lets a script run again on a year that already has its table;
        // each run adds one more row.
        for (int i = 0; i < 10; ++i)
            entries.append({QStringLiteral("migrations/%1.sql").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("CREATE TABLE IF NOT EXISTS bench_%1(x); INSERT INTO bench_%1 VALUES (%1);").arg(i).toUtf8()});
        packZip = root.filePath(QStringLiteral("pack.zip"));
        writeFile(packZip, buildZipBytes(entries));

        config.year = 2025;
        config.databases = {{QStringLiteral("Основная"), storage}};
        config.activeDatabasePath = storage;
    }

    // Rows of data0.db up to the size asked for, in one transaction.
    void fillUserData(qint64 megabytes)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(yearDir + QStringLiteral("/data0.db")).constData(), &db);
        // Without a journal or syncing the bulk insert is fast but cannot be rolled back, which is
        // acceptable for a throwaway file. The single BEGIN spares a commit per row.
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO data VALUES (?, 2025, ?, ?, ?, ?)", -1, &insert, nullptr);
        // About 40 bytes a row with its index.
        const qint64 rows = megabytes * 1024 * 1024 / 40;
        // The default 200 MB gives 5,242,880 rows. The four bound keys are distinct for every i:
        // the first two identify the block of 1000, and the next two repeat only after 30 * 40 =
        // 1200 steps. For i = 123,456 they are 1001, 33, 9 and 38, with the value 825. So within
        // this loop OR REPLACE never overwrites a row, and the file grows as calculated.
        for (qint64 i = 0; i < rows; ++i) {
            sqlite3_bind_int64(insert, 1, 1000 + i / 100000);
            sqlite3_bind_int64(insert, 2, 10 + (i / 1000) % 100);
            sqlite3_bind_int64(insert, 3, 3 + i % 30);
            sqlite3_bind_int64(insert, 4, 3 + (i / 30) % 40);
            sqlite3_bind_double(insert, 5, double(i % 997));
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The journal mode cannot change inside a transaction, so the COMMIT comes first.
        sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    static BenchYear &shared()
    {
        // Constructed by the first benchmark that asks, whichever the filter selects, and
        // destroyed at program exit, which also removes the temporary tree.
        static BenchYear year;
        return year;
    }
};

void report(benchmark::State &state)
{
    state.counters["peak_rss_MB"] = double(peakResidentMb());
    state.counters["load"] = loadAverage();
}

void BM_YearBackup(benchmark::State &state)
{
    BenchYear &y = BenchYear::shared();
    const DirectoryZipBackup backup{BackupPaths(y.root.path())};
    for (auto _ : state) {
        const auto zip = backup.zipYearDirectory(QStringLiteral("bench"), y.storage, 2025, y.yearDir);
        // Deleting the archive is kept out of the timing, and the next round starts without it.
        state.PauseTiming();
        QFile::remove(*zip);
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_YearBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

// libzip alone over the same files: every file deflated into one archive.
void BM_BareZipOfTheYear(benchmark::State &state)
{
    BenchYear &y = BenchYear::shared();
    const QString target = y.root.filePath(QStringLiteral("bare.zip"));
    for (auto _ : state) {
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QDirIterator it(y.yearDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            zip_source_t *src = zip_source_file(za, QFile::encodeName(path).constData(), 0, -1);
            // Names are stored relative to the year folder and flagged as UTF-8. Adding only
            // registers the source; the file is read later.
            zip_file_add(za, QDir(y.yearDir).relativeFilePath(path).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        }
        // libzip reads, deflates and writes the entries here, so nearly all of the cost falls in
        // this call.
        zip_close(za);
        QFile::remove(target);
    }
    report(state);
}
BENCHMARK(BM_BareZipOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UnpackPack(benchmark::State &state)
{
    BenchYear &y = BenchYear::shared();
    for (auto _ : state) {
        // A fresh folder each round means files are created, not overwritten. Its creation and
        // removal are timed here and in BM_BareUnpackPack alike, so the two stay comparable.
        QTemporaryDir staging;
        ZipExtractService().extractZipToDirectory(staging.path(), y.packZip);
    }
    report(state);
}
BENCHMARK(BM_UnpackPack)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareUnpackPack(benchmark::State &state)
{
    BenchYear &y = BenchYear::shared();
    for (auto _ : state) {
        QTemporaryDir staging;
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(y.packZip).constData(), ZIP_RDONLY, &error);
        std::vector<char> buffer(1 << 16);
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            const QString target = staging.filePath(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile out(target);
            out.open(QIODevice::WriteOnly);
            zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
            // zip_fread returns 0 at the end of the entry and -1 on an error; either ends the
            // loop.
            for (zip_int64_t n; (n = zip_fread(f, buffer.data(), buffer.size())) > 0;)
                out.write(buffer.data(), n);
            zip_fclose(f);
        }
        // Closes the archive without writing anything back, as it was only read.
        zip_discard(za);
    }
    report(state);
}
BENCHMARK(BM_BareUnpackPack)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole installation on the program's local stores; each round puts
// the year back first (not timed).
void BM_InstallYearPack(benchmark::State &state)
{
    BenchYear &y = BenchYear::shared();
    YearDatabaseSessionService session(y.root.path());
    for (auto _ : state) {
        // The callbacks below capture pair by reference and the suspending ones replace its
        // contents, so it must outlive the installer and be read afresh on each call.
        YearSqliteDatabases pair = session.openYearDatabasesForConfig(y.config);
        QTemporaryDir staging;
        ZipExtractService().extractZipToDirectory(staging.path(), y.packZip);

        YearPackInstallEnvironment env;
        env.applicationRoot = y.root.path();
        env.config = y.config;
        // Builds a repository per call instead of keeping one, because pair.main may be a
        // different connection after a suspension.
        const auto forms = [&] { return LocalReportFormsRepository(pair.main, y.root.path()); };
        // Only plans each form file without applying it. The mode is fixed to createNew; the plan
        // supplies the form name and whether user data exists.
        env.summarizeFormDataRisk = [&](const QString &pack) {
            return YearPackApplyService::summarizeFormDataRisk(pack, [&](const QString &frs) {
                const FormFrsImportPlan plan = forms().planFrsImportFromFile(frs, 2025, y.yearDir);
                return YearPackFormPlanRisk{plan.formName, YearPackFormPlanRisk::Mode::createNew, plan.hasUserData};
            });
        };
        env.importFrsFile = [&](const QString &frs, bool) {
            LocalReportFormsRepository repository = forms();
            repository.applyFrsImport(repository.planFrsImportFromFile(frs), {}, true, 2025, y.yearDir);
        };
        // Does nothing: the pack built above holds only .frs, .docx, .ovt, .sql and meta.json
        // entries.
        env.importCndFile = [](const QString &, const QString &) {};
        env.importControlsFile = [&](const QString &ovt, bool replaceAll, const std::optional<QString> &dir) {
            LocalFormControlsRepository controls(*pair.main);
            const ControlsImportResult r = ControlsOvtFileImporter(controls).importFromFile(
                ovt, dir, replaceAll ? ControlsImportMode::replace : ControlsImportMode::append);
            return YearPackControlsOutcome{r.error, r.inserted, r.rejected, r.mismatchedFilePath};
        };
        // pair is handed over for the duration of the action, so callbacks that use pair.main must
        // wait until it is refilled. The databases are taken back before any error is thrown, so
        // that pair is refilled on the failure path too.
        env.withYearFilesSuspended = [&](const std::function<void(const QString &)> &action) {
            SuspendedYearResult r = session.withYearFilesSuspended(action, y.config, std::move(pair));
            pair = r.databases;
            if (r.error)
                throw *r.error;
        };
        // Follows the same hand-over and the same order as withYearFilesSuspended.
        env.withSchemaSuspended = [&](const std::function<void(const QString &)> &action) {
            SuspendedYearResult r = session.withSchemaSuspended(action, y.config, std::move(pair));
            pair = r.databases;
            if (r.error)
                throw *r.error;
        };
        env.readYearPackMeta = [&] { return LocalYearPackMetaStore(*pair.main).read(); };
        env.writeYearPackMeta = [&](const YearPersistedVersions &v) { LocalYearPackMetaStore(*pair.main).write(v); };
        const YearPackInstaller installer(env);
        // Year and version repeat what the pack's meta.json states.
        YearManifest manifest;
        manifest.year = 2025;
        manifest.version = QStringLiteral("bench");
        installer.install(installer.prepare(staging.path(), manifest));

        state.PauseTiming();
        // Both connections are closed before a separate one edits main.db, so that they cannot
        // hold a lock on it.
        pair.main->close();
        pair.userFormData->close();
        // The next round installs the same forms afresh.
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(y.yearDir + QStringLiteral("/main.db")).constData(), &db);
        // SQLite applies foreign key actions only on connections that switch them on. Each
        // underscore matches exactly one character, so Ф100 to Ф159 go while the fixture's own
        // Ф11, one character too short, stays.
        sqlite3_exec(db, "PRAGMA foreign_keys=ON; DELETE FROM forms WHERE form_name LIKE 'Ф1__'", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Keeps archives from earlier rounds from piling up on the disk.
        QDir(y.root.filePath(QStringLiteral("backups"))).removeRecursively();
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_InstallYearPack)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // The structure import's workbook backup, as the program's roots install it.
    installLocalFormWipeExcelBackup();
    // Has to come after the call above, since the installation benchmark runs inside it.
    return bench_report::runAll(argc, argv);
}
