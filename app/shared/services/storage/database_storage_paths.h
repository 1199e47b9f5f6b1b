#pragma once

#include <QList>
#include <QString>
#include <optional>

struct AppRuntimeConfig;

// Path rules of the application root, the storage roots and the year
// directories. Paths from the settings or from files may use "\" as a
// separator; every result uses "/" and is cleaned. Roots compare
// case-sensitively (Linux file systems are).

// The directory of the running executable, cleaned.
QString resolveApplicationRootDirectory();

// <applicationRoot>/database
QString defaultDatabaseStoragePath(const QString &applicationRoot);

// Trimmed; empty stays empty; a relative path is joined to the application
// root; "\" is read as "/"; "." and ".." are resolved.
QString normalizeDatabaseStorageRoot(const QString &path, const QString &applicationRoot);

// False when either side normalises to empty (so two empty paths differ).
bool databaseStorageRootsEqual(const QString &a, const QString &b, const QString &applicationRoot);

// "main.db": the file of the logical database "main".
QString mainDatabaseFileName();
// "data0.db" for the annual report, "data<id>.db" for a report level.
QString yearUserFormDataFileName(std::optional<qint64> subReportId);

// <storage root>/<year>
QString yearDirectoryPath(const QString &storageRoot, int year);
// <storage root>/<year>/main.db; creates nothing.
QString resolvedYearDatabaseFilePath(const QString &storageRoot, int year);
bool yearDatabaseFileExists(const QString &storageRoot, int year);

// Create <active storage>/<year> (with parents) and return the path of its
// main.db, or of the active report level's user-data file. Throw the error of
// resolvedActiveEntry when no storage is configured, AppError (Io) when the
// directory cannot be created.
QString ensureYearDatabaseFilePath(const QString &applicationRoot, const AppRuntimeConfig &config);
QString ensureYearUserFormDataFilePath(const QString &applicationRoot, const AppRuntimeConfig &config);

inline constexpr int kMinStorageYear = 1900;
inline constexpr int kMaxStorageYear = 2200;

// The years of a storage root, ascending: directories (links are not
// followed) named 1900..2200 that hold main.db. A missing root has none.
QList<int> discoverYearsWithDatabase(const QString &storageRoot);

struct YearAfterDeletionPlan {
    int year = 0;
    bool isNewCalendarYear = false;
    bool operator==(const YearAfterDeletionPlan &) const = default;
};

// The greatest remaining year, or the current calendar year (new) when none remains.
YearAfterDeletionPlan planYearAfterDeletion(const QList<int> &remainingYears, int currentCalendarYear);
