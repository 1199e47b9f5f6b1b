#pragma once

#include "features/legacy_import/data/legacy_access_import_service.h"

#include <QString>
#include <memory>

class YearDatabaseSessionService;

// The import as the session sees it: never throws for a failed import; the
// outcome always carries the settings and an open pair to go on with (the
// previous ones after a failure). Synchronous; runs off the UI thread.
class LegacyAccessImportFlowService {
public:
    LegacyAccessImportFlowService(QString applicationRoot, std::shared_ptr<const YearDatabaseSessionService> sessions,
                                  LegacyAccessImportService::ToolLocator locateTool = {},
                                  LegacyAccessImportService::YearOpener openYear = {});

    // Only when reopening the previous pair itself fails does an error leave.
    LegacyAccessImportFlowOutcome importYear(const AppRuntimeConfig &settings, LegacyAccessImportOpenPair &openPair,
                                             const LegacyAccessImportRequest &request) const;

private:
    YearSqliteDatabases restoreAfterFailedImport(const AppRuntimeConfig &settings,
                                                 LegacyAccessImportOpenPair &openPair) const;

    QString _applicationRoot;
    std::shared_ptr<const YearDatabaseSessionService> _sessions;
    LegacyAccessImportService::ToolLocator _locateTool;
    LegacyAccessImportService::YearOpener _openYear;
};
