#pragma once

#include "core/database/year_sqlite_databases.h"
#include "core/utils/app_error.h"
#include "features/legacy_import/data/access_dump_runner.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <optional>

// What the import dialog asks for, through the session's operation.
struct LegacyAccessImportRequest {
    int dataYear = 0;                // the year of data rows that carry none
    QString legacyDirectoryPath;     // holds ovtmain.mdb, data*.mdb, Forms/, links.mdb
    int targetYear = 0;              // the report year to build
    bool replaceExistingYear = false; // the user confirmed replacing a year that has a main.db
    AccessDumpProgress onAccessImportProgress; // may be empty; called off the UI thread
    AccessDumpStage onAccessImportStage;       // may be empty; called off the UI thread
};

// The import service's success.
struct LegacyAccessImportResult {
    AppRuntimeConfig config;       // the saved settings of the new year
    YearSqliteDatabases databases; // the new year's pair, open
    qint64 elapsedMs = 0;
};

// What the session adopts after an import: always settings and an open pair.
struct LegacyAccessImportFlowOutcome {
    AppRuntimeConfig config;
    YearSqliteDatabases databases;
    qint64 elapsedMs = 0;          // 0 after a failure
    std::optional<AppError> error; // none on success
};

// The pair the session has open, as the import sees it. The session runs
// its stores on that pair from its own worker; an implementation takes the
// pair out of service there before it closes it.
class LegacyAccessImportOpenPair {
public:
    virtual ~LegacyAccessImportOpenPair() = default;
    // Takes the pair out of service and closes it; nothing once closed.
    virtual void close() = 0;
    // The pair while it is open and its main database answers "SELECT 1".
    virtual std::optional<YearSqliteDatabases> answering() = 0;
};

// A pair nobody else uses (tests, tools).
class OwnedLegacyAccessImportPair : public LegacyAccessImportOpenPair {
public:
    explicit OwnedLegacyAccessImportPair(YearSqliteDatabases databases) : _databases(std::move(databases)) {}
    void close() override;
    std::optional<YearSqliteDatabases> answering() override;

private:
    std::optional<YearSqliteDatabases> _databases;
};
