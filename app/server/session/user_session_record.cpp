/*
 * Overlays a user's session on the global settings, which stay unchanged.
 */
#include "server/session/user_session_record.h"

AppRuntimeConfig UserSessionRecord::toRuntimeConfig(const AppRuntimeConfig &global) const
{
    AppRuntimeConfigChanges changes;
    changes.year = year;
    changes.activeDatabasePath = activeDatabasePath;
    changes.activeSubReportId = activeSubReportId;
    // Without a sub-report the clearing is asked for explicitly, lest the global one remain.
    changes.clearActiveSubReportId = !activeSubReportId.has_value();
    return global.copyWith(changes);
}
