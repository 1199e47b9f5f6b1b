#pragma once

#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/services/config/app_runtime_config.h"

// The body of PATCH /session: only the keys whose requested value differs
// from the session the server holds: "year" (integer), "activeDatabasePath"
// (text) and "activeSubReportId" (integer, null for the annual report).
Json remoteSessionPatch(const AppRuntimeConfig &requested, const AppRuntimeConfig &held);
// The same body in a holder, for the shell, which builds no JSON itself.
JsonHolder remoteSessionPatchBody(const AppRuntimeConfig &requested, const AppRuntimeConfig &held);
