#pragma once

#include "features/legacy_import/data/legacy_access_import_records.h"

#include <QString>
#include <functional>
#include <optional>

// One legacy year import: finds the dump tool, builds the target year from
// the legacy directory, switches the settings to it (annual level) and opens
// its pair. Synchronous; runs off the UI thread. Throws on failure.
class LegacyAccessImportService {
public:
    using ToolLocator = std::function<std::optional<QString>(const QString &applicationRoot)>;
    using YearOpener = std::function<YearSqliteDatabases(const AppRuntimeConfig &)>;

    // Empty locator: beside the program; empty opener: the year database
    // session's opening.
    explicit LegacyAccessImportService(QString applicationRoot, ToolLocator locateTool = {}, YearOpener openYear = {},
                                       int reopenTimeoutMs = 20000);

    LegacyAccessImportResult importYear(const AppRuntimeConfig &settings, LegacyAccessImportOpenPair &openPair,
                                        const LegacyAccessImportRequest &request) const;

    // Every SQLite database of <storage root>/<year> with its side files.
    static void deleteYearDatabaseFiles(const QString &storageRoot, int year);

private:
    YearSqliteDatabases openWithin(const AppRuntimeConfig &config) const;

    QString _applicationRoot;
    ToolLocator _locateTool;
    YearOpener _openYear;
    int _reopenTimeoutMs;
};
