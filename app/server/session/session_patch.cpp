/*
 * Turns a PATCH body into fields and merges them over the working settings, without saving or
 * checking the result.
 */
#include "server/session/session_patch.h"

#include "server/http/json_http.h"
#include "shared/services/storage/database_storage_paths.h"

SessionPatchFields parseSessionPatchBody(const ApiRequest &request, const QString &appRoot)
{
    return parseSessionPatchJson(*readBodyValue(request), appRoot);
}

AppRuntimeConfig applySessionPatch(const QString &appRoot, const AppRuntimeConfig &config,
                                   const SessionPatchFields &fields, const AppRuntimeConfig &global)
{
    // The global storage is only the starting point: with global /g and working /a, a patch of /b
    // gives /b, no key gives /a, and a clear gives /g.
    QString root = normalizeDatabaseStorageRoot(global.resolvedActiveEntry(appRoot).path, appRoot);
    if (!fields.clearActiveDatabasePath) {
        if (fields.activeDatabasePath)
            root = *fields.activeDatabasePath;
        else if (config.activeDatabasePath)
            root = *config.activeDatabasePath;
    }
    AppRuntimeConfigChanges changes;
    changes.year = fields.year.value_or(config.year);
    changes.activeDatabasePath = root;
    // Clearing wins over a given id. An id kept while the year changes is not checked here;
    // checkSessionTarget looks it up in the new year's database.
    if (fields.clearActiveSubReportId) {
        changes.clearActiveSubReportId = true;
    } else if (fields.activeSubReportId) {
        changes.activeSubReportId = *fields.activeSubReportId;
    } else if (config.activeSubReportId) {
        changes.activeSubReportId = *config.activeSubReportId;
    } else {
        changes.clearActiveSubReportId = true;
    }
    return config.copyWith(changes);
}
