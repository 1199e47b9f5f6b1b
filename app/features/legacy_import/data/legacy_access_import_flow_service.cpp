/*
 * Runs one import through a freshly made LegacyAccessImportService and turns an AppError or other
 * standard exception from it into an outcome value. After a failure it asks the caller's open pair
 * whether it still answers, and reopens the previous year if it does not. The constructor settles
 * the opener once, so the import and the recovery open databases the same way.
 */
#include "features/legacy_import/data/legacy_access_import_flow_service.h"

#include "shared/services/database/year_database_session_service.h"
#include "shared/services/logging/app_logger.h"

LegacyAccessImportFlowService::LegacyAccessImportFlowService(
    QString applicationRoot, std::shared_ptr<const YearDatabaseSessionService> sessions,
    LegacyAccessImportService::ToolLocator locateTool, LegacyAccessImportService::YearOpener openYear)
    : _applicationRoot(std::move(applicationRoot)),
      _sessions(std::move(sessions)),
      _locateTool(std::move(locateTool)),
      _openYear(std::move(openYear))
{
    if (!_sessions)
        _sessions = std::make_shared<YearDatabaseSessionService>(_applicationRoot);
    if (!_openYear) {
        // The opener holds its own shared pointer to the session service, because the import
        // service runs a copy of it on a detached thread that can outlive this object.
        const auto sessionsService = _sessions;
        _openYear = [sessionsService](const AppRuntimeConfig &config) {
            return sessionsService->openYearDatabasesForConfig(config);
        };
    }
}

LegacyAccessImportFlowOutcome LegacyAccessImportFlowService::importYear(const AppRuntimeConfig &settings,
                                                                        LegacyAccessImportOpenPair &openPair,
                                                                        const LegacyAccessImportRequest &request) const
{
    std::optional<AppError> failure;
    try {
        LegacyAccessImportService service(_applicationRoot, _locateTool, _openYear);
        LegacyAccessImportResult result = service.importYear(settings, openPair, request);
        return {result.config, result.databases, result.elapsedMs, std::nullopt};
    } catch (const AppError &e) {
        failure = e;
    } catch (const std::exception &e) {
        failure = AppError::state(exceptionText(e));
    }
    // The build never leaves a half-made year behind (it is moved into the
    // year directory only when complete), so only the pair needs restoring.
    return {settings, restoreAfterFailedImport(settings, openPair), 0, failure};
}

YearSqliteDatabases LegacyAccessImportFlowService::restoreAfterFailedImport(const AppRuntimeConfig &settings,
                                                                            LegacyAccessImportOpenPair &openPair) const
{
    // A failure before the import closed the pair finds it still answering, and reusing it avoids
    // a second opening of the same files.
    if (std::optional<YearSqliteDatabases> open = openPair.answering())
        return *open;
    return _openYear(settings);
}
