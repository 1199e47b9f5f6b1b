/*
 * Moves a report year's pair of SQLite databases, main and user data, through operations that need
 * their files closed: swapping files, changing the schema, deleting the year or cloning it. Each
 * such operation closes what it must, does its work on disk and opens a pair again through paths
 * worked out from the configuration. The suspended tasks and the deletion catch the failure of the
 * work itself and return it beside the reopened pair, while the clone cleans up and throws.
 * Settings are saved by the operations that change the active year, and the order of saving and
 * opening matters in each.
 */
#include "shared/services/database/year_database_session_service.h"

#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/year_pair_opening.h"
#include "core/database/user_form_data_database.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"
#include "shared/services/storage/legacy_year_files.h"
#include "shared/services/storage/sqlite_file_deletion.h"
#include "shared/services/storage/user_data_undo.h"
#include "shared/services/storage/year_directory_backup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kYearDeleteTag = QStringLiteral("YearDelete");

// Rethrows the stored exception to find its type again, so the pointer must not be null. An
// AppError is passed on as it is; other standard exceptions keep just their text, and anything
// else gets a general message.
AppError toAppError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e;
    } catch (const std::exception &e) {
        return AppError(exceptionText(e));
    } catch (...) {
        return AppError(QStringLiteral("Неизвестная ошибка"));
    }
}

// Which file sits at a path, so that a task that swapped a database file for
// another can be told from one that changed it in place.
struct FileIdentity {
    // Stays false whenever stat fails, whatever the reason; device and inode then mean nothing and
    // are not compared.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    // Device and inode together name one file on a Unix system. Writing into a file keeps both,
    // while renaming another file over the path brings in a different inode.
    static FileIdentity of(const QString &path)
    {
        struct stat st;
        FileIdentity id;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            id.exists = true;
            id.device = st.st_dev;
            id.inode = st.st_ino;
        }
        return id;
    }
    // Two absent files count as the same. A file that appeared or vanished differs from its
    // earlier state: with exists going from false to true the first test already fails.
    bool sameAs(const FileIdentity &o) const
    {
        return exists == o.exists && (!exists || (device == o.device && inode == o.inode));
    }
};

// A write-ahead log left beside a file that was replaced belongs to the old
// file; SQLite would replay it into the new one.
void dropSidecarsIfReplaced(const QString &databasePath, const FileIdentity &before)
{
    // Has to run before the path is opened again, since opening is when SQLite would replay the
    // log. If the file was changed in place, its sidecars still belong to it and stay.
    if (!FileIdentity::of(databasePath).sameAs(before))
        deleteSqliteSidecarsIfPresent(databasePath);
}

// For use inside catch blocks: an exception from closing would otherwise leave the handler and
// take the place of the error being handled.
void closeQuietly(YearSqliteDatabases &pair)
{
    try {
        pair.closeBoth();
    } catch (...) {
        // Already failing; the first error is the one reported.
    }
}

} // namespace

YearDatabaseSessionService::YearDatabaseSessionService(QString applicationRoot)
    : _applicationRoot(std::move(applicationRoot))
{
}

QString YearDatabaseSessionService::activeStorageRoot(const AppRuntimeConfig &config) const
{
    return normalizeDatabaseStorageRoot(config.resolvedActiveEntry(_applicationRoot).path, _applicationRoot);
}

std::shared_ptr<LocalDatabase> YearDatabaseSessionService::openMain(const QString &path) const
{
    return SqliteLocalDatabaseFactory(path, SqliteLocalDatabaseFactory::currentVersion, false).open();
}

// Both paths are settled before either database is opened, so a failure in working out a path
// leaves no connection behind.
YearSqliteDatabases YearDatabaseSessionService::openYearDatabasesForConfig(const AppRuntimeConfig &config) const
{
    const QString mainPath = ensureYearDatabaseFilePath(_applicationRoot, config);
    const QString dataPath = ensureYearUserFormDataFilePath(_applicationRoot, config);
    return userdataundo::openYearPairSettled(mainPath, dataPath, YearPairConnections::openNew);
}

YearSqliteDatabases YearDatabaseSessionService::persistAndReopen(YearSqliteDatabases databases,
                                                                 const AppRuntimeConfig &config) const
{
    // Saving comes first: if it throws, this method has neither closed the old pair nor opened
    // another one.
    saveAppRuntimeConfig(_applicationRoot, config);
    databases.closeBoth();
    return openYearDatabasesForConfig(config);
}

// Runs the action between closing and reopening both databases. An error from the action is held
// until the pair is open again and then returned; an error from the reopening itself is thrown,
// and no result comes back.
SuspendedYearResult YearDatabaseSessionService::withYearFilesSuspended(const YearFilesAction &action,
                                                                       const AppRuntimeConfig &config,
                                                                       YearSqliteDatabases databases) const
{
    databases.closeBoth();
    const QString yearDir = yearDirectoryPath(activeStorageRoot(config), config.year);
    const QString mainPath = yearDir + QLatin1Char('/') + mainDatabaseFileName();
    const QString dataPath = yearDir + QLatin1Char('/') + yearUserFormDataFileName(config.activeSubReportId);
    // The identities must be taken before the action runs, as they are the only record of which
    // files were there.
    const FileIdentity mainBefore = FileIdentity::of(mainPath);
    const FileIdentity dataBefore = FileIdentity::of(dataPath);
    std::optional<AppError> error;
    try {
        action(yearDir);
    } catch (...) {
        error = toAppError(std::current_exception());
    }
    // The sidecar check is made after a failed action too, because the action may have replaced
    // one file before it threw.
    dropSidecarsIfReplaced(mainPath, mainBefore);
    dropSidecarsIfReplaced(dataPath, dataBefore);
    return {openYearDatabasesForConfig(config), std::move(error)};
}

// Closes and reopens just the main database; the user-data connection stays open throughout and is
// handed back in the same pair.
SuspendedYearResult YearDatabaseSessionService::withSchemaSuspended(const SchemaAction &action,
                                                                    const AppRuntimeConfig &config,
                                                                    YearSqliteDatabases databases) const
{
    if (databases.main)
        databases.main->close();
    std::optional<AppError> error;
    QString mainPath;
    FileIdentity before;
    try {
        // Resolving the path sits inside the try, so its failure is kept as the task's error and
        // the action is skipped.
        mainPath = ensureYearDatabaseFilePath(_applicationRoot, config);
        before = FileIdentity::of(mainPath);
        action(mainPath);
    } catch (...) {
        error = toAppError(std::current_exception());
    }
    try {
        // An empty path means the first attempt to resolve it failed. It is tried once more, and
        // the sidecars are left alone because no earlier identity was recorded to compare with.
        if (mainPath.isEmpty())
            mainPath = ensureYearDatabaseFilePath(_applicationRoot, config);
        else
            dropSidecarsIfReplaced(mainPath, before);
        databases.main = openMain(mainPath);
    } catch (...) {
        // Nobody can use the half of the pair that is left.
        if (databases.userFormData)
            databases.userFormData->close();
        throw;
    }
    return {std::move(databases), std::move(error)};
}

// The mirror image of withSchemaSuspended: the main connection stays open. The action gets no
// path, and no file identities are compared here.
SuspendedYearResult YearDatabaseSessionService::withUserFormDataSuspended(const UserFormDataAction &action,
                                                                          const AppRuntimeConfig &config,
                                                                          YearSqliteDatabases databases) const
{
    if (databases.userFormData)
        databases.userFormData->close();
    std::optional<AppError> error;
    try {
        action();
    } catch (...) {
        error = toAppError(std::current_exception());
    }
    try {
        // The path is worked out after the action, so it reflects what the action left on disk.
        const QString dataPath = ensureYearUserFormDataFilePath(_applicationRoot, config);
        databases.userFormData = openUserFormDataDatabase(dataPath, false);
    } catch (...) {
        // The caller gave up its pair and gets none back when this throws, so the main connection
        // is closed here.
        if (databases.main)
            databases.main->close();
        throw;
    }
    return {std::move(databases), std::move(error)};
}

// Chooses the year from the databases found on disk, so it must run after the deletion; before it,
// the doomed year would still be among the candidates. The given configuration is left as it was
// and a changed copy is returned.
AppRuntimeConfig YearDatabaseSessionService::configAfterDeletion(const AppRuntimeConfig &config,
                                                                 const QString &storageRoot, int currentCalendarYear,
                                                                 bool &isNewCalendarYear) const
{
    const YearAfterDeletionPlan plan = planYearAfterDeletion(discoverYearsWithDatabase(storageRoot), currentCalendarYear);
    isNewCalendarYear = plan.isNewCalendarYear;
    AppRuntimeConfigChanges changes;
    changes.year = plan.year;
    // A newly created year has no report levels yet.
    changes.clearActiveSubReportId = plan.isNewCalendarYear;
    return config.copyWith(changes);
}

DeleteCurrentYearResult YearDatabaseSessionService::deleteCurrentYearAndReopen(const AppRuntimeConfig &config,
                                                                              YearSqliteDatabases databases) const
{
    return deleteCurrentYearAndReopen(config, std::move(databases), QDate::currentDate().year());
}

// Takes the calendar year as an argument, so the outcome does not depend on the system clock.
DeleteCurrentYearResult YearDatabaseSessionService::deleteCurrentYearAndReopen(const AppRuntimeConfig &config,
                                                                              YearSqliteDatabases databases,
                                                                              int currentCalendarYear) const
{
    const int year = config.year;
    const QString storageRoot = activeStorageRoot(config);
    databases.closeBoth();

    // Declared outside the try so that the handler can close a pair that was opened before a later
    // step, such as saving the settings, failed.
    YearSqliteDatabases opened;
    try {
        const std::optional<QString> zip = backupAndDeleteYearDirectory(_applicationRoot, storageRoot, year);
        bool isNew = false;
        const AppRuntimeConfig next = configAfterDeletion(config, storageRoot, currentCalendarYear, isNew);
        opened = openYearDatabasesForConfig(next);
        // Saved only once the next year's databases are open, so the stored settings do not move
        // to a year that failed to open.
        saveAppRuntimeConfig(_applicationRoot, next);
        AppLogger::instance().info(QStringLiteral("Удалён год %1, бэкап=%2, активный год=%3%4")
                                       .arg(year)
                                       .arg(zip.value_or(QStringLiteral("нет каталога")))
                                       .arg(next.year)
                                       .arg(isNew ? QStringLiteral(" (создана новая база календарного года)") : QString()),
                                   kYearDeleteTag);
        return {std::move(opened), next, year, isNew, std::nullopt};
    } catch (...) {
        AppError error = toAppError(std::current_exception());
        closeQuietly(opened);
        AppLogger::instance().error(QStringLiteral("Не удалось удалить базу %1 года").arg(year), kYearDeleteTag,
                                    error.message());
        // Runs outside the try block, so whatever the recovery throws goes straight to the caller.
        return recoverAfterFailedYearDelete(config, storageRoot, year, currentCalendarYear, std::move(error));
    }
}

// Decides by what is left on disk. If deleting 2023 failed while its main database is still there,
// 2023 is reopened and the settings are not touched; if the file is gone, another year is chosen
// as after a normal deletion. Both ways the original error travels in the result.
DeleteCurrentYearResult YearDatabaseSessionService::recoverAfterFailedYearDelete(const AppRuntimeConfig &config,
                                                                                const QString &storageRoot, int year,
                                                                                int currentCalendarYear,
                                                                                AppError error) const
{
    if (QFileInfo::exists(resolvedYearDatabaseFilePath(storageRoot, year)))
        return {openYearDatabasesForConfig(config), config, year, false, std::move(error)};
    bool isNew = false;
    const AppRuntimeConfig next = configAfterDeletion(config, storageRoot, currentCalendarYear, isNew);
    YearSqliteDatabases pair = openYearDatabasesForConfig(next);
    try {
        saveAppRuntimeConfig(_applicationRoot, next);
    } catch (...) {
        // The pair never reaches the caller when saving fails, so it is closed before the error is
        // passed on.
        closeQuietly(pair);
        throw;
    }
    return {std::move(pair), next, year, false, std::move(error)};
}

YearSqliteDatabases YearDatabaseSessionService::cloneCurrentYearToNewYear(const AppRuntimeConfig &config,
                                                                          YearSqliteDatabases databases,
                                                                          int targetYear) const
{
    const QString storageRoot = activeStorageRoot(config);
    const QString sourceDir = yearDirectoryPath(storageRoot, config.year);
    const QString targetDir = yearDirectoryPath(storageRoot, targetYear);
    const QString sourceMain = resolvedYearDatabaseFilePath(storageRoot, config.year);
    const QString targetMain = resolvedYearDatabaseFilePath(storageRoot, targetYear);

    databases.closeBoth();

    // A directory that was there before (a year with other files but no
    // database) is not ours to remove on failure; only what the copy made is.
    const bool targetDirExisted = QFileInfo(targetDir).isDir();
    // Set just before the copy starts, not after it, so that a half-written target is also cleaned
    // up.
    bool targetMainCreated = false;
    YearSqliteDatabases opened;
    try {
        if (!QFileInfo::exists(sourceMain))
            throw AppError::state(QStringLiteral("Файл базы текущего года не найден"));
        // When both years are equal, source and target are the same file. Throwing here, with
        // targetMainCreated still false and the directory already present, keeps the cleanup below
        // away from the source database.
        if (targetYear == config.year || QFileInfo::exists(targetMain))
            throw AppError::state(QStringLiteral("База %1 года уже существует").arg(targetYear));
        if (!QDir().mkpath(targetDir))
            throw AppError::io(QStringLiteral("Не удалось создать каталог года: %1").arg(targetDir));

        // A page-by-page copy through SQLite, not of the file: it is complete
        // whatever state the source's journal is in.
        {
            auto source = SqliteConnection::open(sourceMain, SqliteOpenOptions{});
            targetMainCreated = true;
            try {
                source->backupTo(targetMain);
            } catch (...) {
                // The source is closed on both ways out of the copy, here and after the inner try.
                source->close();
                throw;
            }
            source->close();
        }
        const QString tag = QStringLiteral("YearClone");
        copyLegacyFormsDirectory(sourceDir, targetDir, tag);
        copyLegacyLinksMdb(sourceDir, targetDir, tag);

        AppRuntimeConfigChanges changes;
        changes.year = targetYear;
        const AppRuntimeConfig next = config.copyWith(changes);
        // The clone is opened before the settings name it; if either step fails, the stored year
        // is not left pointing at a directory the handler is about to clean.
        opened = openYearDatabasesForConfig(next);
        saveAppRuntimeConfig(_applicationRoot, next);
        return opened;
    } catch (...) {
        // Closing comes before removal, so that no connection is still using the files being
        // deleted.
        closeQuietly(opened);
        if (!targetDirExisted) {
            QDir(targetDir).removeRecursively();
        } else if (targetMainCreated) {
            // In a directory that was there before, the database goes together with its related
            // paths, so no leftover log is found beside a later database of the same name.
            for (const QString &path : sqliteDatabaseRelatedPaths(targetMain))
                QFile::remove(path);
        }
        throw;
    }
}
