/*
 * Compares two session configurations field by field and puts the differences into a JSON object,
 * which stays empty when they agree.
 */
#include "client/remote_session_wire.h"
#include "shared/data/json.h"

Json remoteSessionPatch(const AppRuntimeConfig &requested, const AppRuntimeConfig &held)
{
    Json patch = Json::object();
    if (requested.year != held.year)
        patch["year"] = requested.year;
    // A missing path and an empty one count as equal, and a cleared path is sent as empty text,
    // not as null.
    if (requested.activeDatabasePath.value_or(QString()) != held.activeDatabasePath.value_or(QString()))
        patch["activeDatabasePath"] = requested.activeDatabasePath.value_or(QString());
    // Here none is a value of its own: going from 5 to none must send null, because a key left out
    // means no change.
    if (requested.activeSubReportId != held.activeSubReportId) {
        if (requested.activeSubReportId)
            patch["activeSubReportId"] = *requested.activeSubReportId;
        else
            patch["activeSubReportId"] = nullptr;
    }
    return patch;
}

JsonHolder remoteSessionPatchBody(const AppRuntimeConfig &requested, const AppRuntimeConfig &held)
{
    return remoteSessionPatch(requested, held);
}
