/*
 * Carries an import from the checks of the request to an open pair for the new year. importYear
 * first settles what can refuse the import, then hands the long work to LegacyAccessYearImporter,
 * opens the result and saves the settings. The previous pair is closed from inside the importer
 * when the target is the year in use, and after the importer otherwise, so it stays in service as
 * long as possible. openWithin limits the time of the opening by running it on a separate thread.
 */
#include "features/legacy_import/data/legacy_access_import_service.h"

#include "features/legacy_import/data/legacy_access_year_importer.h"
#include "features/legacy_import/domain/access_dump_texts.h"
#include "shared/services/database/year_database_session_service.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"
#include "shared/services/storage/sqlite_file_deletion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString kTag = QStringLiteral("AccessImport");

bool holdsOvtMain(const QString &directory)
{
    for (const QString &name : QDir(directory).entryList(QDir::Files | QDir::Hidden)) {
        // The name is compared in lower case, so OVTMAIN.MDB is found on a case-sensitive file
        // system too; hidden files count.
        if (name.toLower() == QLatin1String("ovtmain.mdb"))
            return true;
    }
    return false;
}

} // namespace

LegacyAccessImportService::LegacyAccessImportService(QString applicationRoot, ToolLocator locateTool,
                                                     YearOpener openYear, int reopenTimeoutMs)
    : _applicationRoot(std::move(applicationRoot)),
      _locateTool(std::move(locateTool)),
      _openYear(std::move(openYear)),
      _reopenTimeoutMs(reopenTimeoutMs)
{
    if (!_locateTool)
        _locateTool = &resolveAccessDumpExecutable;
    if (!_openYear) {
        // The root is captured by value and not through this, because openWithin runs a copy of
        // the opener on a thread that can outlive the service.
        const QString root = _applicationRoot;
        _openYear = [root](const AppRuntimeConfig &config) {
            return YearDatabaseSessionService(root).openYearDatabasesForConfig(config);
        };
    }
}

void LegacyAccessImportService::deleteYearDatabaseFiles(const QString &storageRoot, int year)
{
    const QString directory = yearDirectoryPath(storageRoot, year);
    if (!QFileInfo(directory).isDir())
        return;
    QStringList databases;
    for (const QFileInfo &f : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // Side files lead to the database they belong to, so main.db, main.db-wal and main.db-shm
        // give one entry, and a side file left without its database still gets that name reset.
        if (const std::optional<QString> primary = sqlitePrimaryPath(f.absoluteFilePath());
            primary && !databases.contains(*primary))
            databases << *primary;
    }
    for (const QString &db : databases)
        resetSqliteDatabaseFile(db);
}

YearSqliteDatabases LegacyAccessImportService::openWithin(const AppRuntimeConfig &config) const
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        std::optional<YearSqliteDatabases> pair;
        std::exception_ptr error;
    };
    // The waiting caller and the thread both own this state, so it stays valid for whichever ends
    // last; opener and config are copied into the thread for the same reason.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, open = _openYear, config] {
        std::optional<YearSqliteDatabases> pair;
        std::exception_ptr error;
        try {
            pair = open(config);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(shared->mutex);
        // finished and abandoned are both set under the mutex, so exactly one side takes the pair:
        // the caller if the result came in time, this thread if the wait had already ended.
        if (shared->abandoned) {
            lock.unlock();
            // Nobody waits for this pair any more: close it rather than
            // leave its files held.
            if (pair) {
                try {
                    pair->closeBoth();
                } catch (const std::exception &) {
                }
            }
            return;
        }
        shared->pair = std::move(pair);
        shared->error = error;
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // The predicate is tested again when the time runs out, so a result that arrives at the last
    // moment is still taken. With the default of 20000 ms an opener that hangs holds the import
    // for 20 seconds, not for ever.
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(_reopenTimeoutMs), [&] { return shared->finished; })) {
        shared->abandoned = true;
        throw AppError::state(QStringLiteral("Таймаут переоткрытия БД после импорта (20 с)"));
    }
    // An exception of the opener is carried over from the thread and thrown here with its original
    // type; without one the pair is set.
    if (shared->error)
        std::rethrow_exception(shared->error);
    return *shared->pair;
}

LegacyAccessImportResult LegacyAccessImportService::importYear(const AppRuntimeConfig &settings,
                                                               LegacyAccessImportOpenPair &openPair,
                                                               const LegacyAccessImportRequest &request) const
{
    auto report = [&](int percent) {
        if (request.onAccessImportProgress)
            request.onAccessImportProgress(percent);
    };
    auto say = [&](const QString &text) {
        if (request.onAccessImportStage)
            request.onAccessImportStage(text);
    };
    const std::optional<QString> tool = _locateTool(_applicationRoot);
    if (!tool)
        throw AppError::state(QStringLiteral("Не найдена утилита выгрузки %1 (она читает .mdb через mdbtools). "
                                             "Положите её рядом с программой.")
                                  .arg(accessdump::toolFileName()));
    // The year names a directory: only a plain year number is taken.
    if (request.targetYear < 1900 || request.targetYear > 2200)
        throw AppError::invalidArgument(QStringLiteral("targetYear"), QStringLiteral("Недопустимый год"),
                                        QString::number(request.targetYear));
    const QString legacy = QDir::cleanPath(QFileInfo(request.legacyDirectoryPath).absoluteFilePath());
    if (request.legacyDirectoryPath.trimmed().isEmpty() || !QFileInfo(legacy).isDir())
        throw AppError::state(QStringLiteral("Каталог года не найден: ") + request.legacyDirectoryPath);
    if (!holdsOvtMain(legacy))
        throw AppError::state(QStringLiteral("В каталоге нет ovtmain.mdb"));

    const QString storageRoot =
        normalizeDatabaseStorageRoot(settings.resolvedActiveEntry(_applicationRoot).path, _applicationRoot);
    const bool targetHadMain = yearDatabaseFileExists(storageRoot, request.targetYear);
    const bool targetIsOpenYear = request.targetYear == settings.year;
    // Replacing a year's databases is the user's confirmed decision only.
    if (targetHadMain && !request.replaceExistingYear)
        throw AppError::state(QStringLiteral("Каталог года %1 уже содержит файлы БД. Импорт без замены не выполнен.")
                                  .arg(request.targetYear));

    report(3);
    say(QStringLiteral("Подготовка каталога и баз данных..."));
    QElapsedTimer stopwatch;
    stopwatch.start();
    report(5);
    say(QStringLiteral("Выгрузка Access..."));
    LegacyAccessYearImporter importer(*tool);
    // The replace flag counts only if the year had a main.db; without one, other databases in its
    // directory are kept and just those with the name of a new one give way.
    importer.importLegacyYearDirectory(
        [&] {
            // Importing 2023 while 2023 is open must release its files before they are moved
            // aside. With 2024 open they are not in use by the pair, which stays usable until the
            // import has succeeded.
            if (targetIsOpenYear)
                openPair.close();
        },
        request.dataYear, legacy, request.onAccessImportProgress, request.onAccessImportStage, storageRoot,
        request.targetYear, request.replaceExistingYear && targetHadMain);

    AppRuntimeConfigChanges changes;
    changes.year = request.targetYear;
    changes.clearActiveSubReportId = true;
    const AppRuntimeConfig next = settings.copyWith(changes);
    if (!targetIsOpenYear)
        openPair.close();
    report(99);
    say(QStringLiteral("Сохранение конфигурации..."));
    report(100);
    say(QStringLiteral("Открытие main.db..."));
    say(QStringLiteral("Открытие data0.db..."));
    YearSqliteDatabases databases = openWithin(next);
    // Saved once the new year is open, so the settings file never names a
    // year the session could not open.
    try {
        saveAppRuntimeConfig(_applicationRoot, next);
    } catch (...) {
        try {
            // The new pair has no owner yet, so it is closed here before the saving error goes on;
            // a failing close is only logged and does not replace that error.
            databases.closeBoth();
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось закрыть базы года: ") + exceptionText(e), kTag);
        }
        throw;
    }
    return {next, databases, stopwatch.elapsed()};
}
