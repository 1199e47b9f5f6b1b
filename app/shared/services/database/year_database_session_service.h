#pragma once

#include "core/database/year_sqlite_databases.h"
#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <functional>
#include <optional>

// The pair open after a suspended task, and the task's error when it failed:
// the caller always gets open connections back.
struct SuspendedYearResult {
    YearSqliteDatabases databases;
    std::optional<AppError> error;

    bool ok() const { return !error.has_value(); }
};

// What deleting the current year hands back.
struct DeleteCurrentYearResult {
    YearSqliteDatabases databases; // the pair now open
    AppRuntimeConfig config;       // the settings now in force
    int deletedYear = 0;
    bool createdNewCalendarYear = false;
    std::optional<AppError> error; // none on success
};

// Opens, closes and replaces the databases of the report year being worked
// on. It keeps no state: each operation takes the open pair (which must not
// be used afterwards) and returns the pair open afterwards. Operations are
// synchronous and run off the UI thread; one at a time per pair.
class YearDatabaseSessionService {
public:
    using YearFilesAction = std::function<void(const QString &yearDirectory)>;
    using SchemaAction = std::function<void(const QString &mainDatabasePath)>;
    using UserFormDataAction = std::function<void()>;

    explicit YearDatabaseSessionService(QString applicationRoot);

    const QString &applicationRoot() const { return _applicationRoot; }

    // main.db (created or brought to the current schema) and the active
    // report level's user-data file, in <active storage>/<year>/.
    YearSqliteDatabases openYearDatabasesForConfig(const AppRuntimeConfig &config) const;

    // Saves the settings, closes the old pair and opens the new configuration's.
    YearSqliteDatabases persistAndReopen(YearSqliteDatabases databases, const AppRuntimeConfig &config) const;

    // Both databases closed (checkpointed) while the action runs on the year directory.
    SuspendedYearResult withYearFilesSuspended(const YearFilesAction &action, const AppRuntimeConfig &config,
                                               YearSqliteDatabases databases) const;
    // Only main.db closed; reopening brings a replaced file to the current schema.
    SuspendedYearResult withSchemaSuspended(const SchemaAction &action, const AppRuntimeConfig &config,
                                            YearSqliteDatabases databases) const;
    // Only the user-data database closed.
    SuspendedYearResult withUserFormDataSuspended(const UserFormDataAction &action, const AppRuntimeConfig &config,
                                                  YearSqliteDatabases databases) const;

    // Zips and deletes the configuration's year, then opens the greatest
    // remaining year (or creates the current calendar year). A failed
    // deletion comes back in the result's error with a usable pair; only a
    // failed recovery throws.
    DeleteCurrentYearResult deleteCurrentYearAndReopen(const AppRuntimeConfig &config,
                                                       YearSqliteDatabases databases) const;
    DeleteCurrentYearResult deleteCurrentYearAndReopen(const AppRuntimeConfig &config, YearSqliteDatabases databases,
                                                       int currentCalendarYear) const;

    // Creates targetYear from the current year's catalogue (main.db, forms/,
    // links.mdb; no cell values) and opens it. On failure nothing of the
    // target is left and no pair is open.
    YearSqliteDatabases cloneCurrentYearToNewYear(const AppRuntimeConfig &config, YearSqliteDatabases databases,
                                                  int targetYear) const;

private:
    QString activeStorageRoot(const AppRuntimeConfig &config) const;
    std::shared_ptr<LocalDatabase> openMain(const QString &path) const;
    DeleteCurrentYearResult recoverAfterFailedYearDelete(const AppRuntimeConfig &config, const QString &storageRoot,
                                                         int year, int currentCalendarYear, AppError error) const;
    AppRuntimeConfig configAfterDeletion(const AppRuntimeConfig &config, const QString &storageRoot,
                                         int currentCalendarYear, bool &isNewCalendarYear) const;

    QString _applicationRoot;
};
