#pragma once

#include "core/database/year_sqlite_databases.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <optional>

// The outcome of opening the active storage's year pair at start-up.
struct LocalYearOpening {
    enum class Status {
        Opened,
        // The storage root is not an existing directory.
        RootMissing,
        // The year directory or its files cannot be created, read or
        // written: the storage needs repair.
        FileSystemError,
        // The files are there but the databases did not open (a failing
        // migration step, a damaged file): repair would not help.
        OpenFailed,
    };

    Status status = Status::OpenFailed;
    DatabaseStorageEntry entry; // the active storage
    QString root;               // its normalised root
    std::optional<YearSqliteDatabases> databases;
    QString errorText;
    // What the database library said, for the log only.
    QString errorDetail;
};

// Opens <active storage>/<year>/main.db (schema brought to the current
// version) and the active report level's user-data file. Runs off the UI
// thread; never throws: every failure is sorted into the statuses above.
// Needs at least one configured storage.
LocalYearOpening openActiveStorageYear(const QString &applicationRoot, const AppRuntimeConfig &settings);
