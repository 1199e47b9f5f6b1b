#include "features/session/server/session_routes.h"

#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "features/session/data/session_wire.h"
#include "server/server_context.h"
#include "server/session/session_patch.h"
#include "server/session/session_target_check.h"
#include "shared/services/storage/database_storage_paths.h"

ApiRouter createSessionRouter(ServerContext &context)
{
    ApiRouter router;

    router.get("/session", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(sessionToJson(request.api().config));
    });

    // The years of the caller's storage that have databases: the client asks
    // before a switch would open a year that starts empty.
    router.get("/session/years", RouteGuard::token, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const AppRuntimeConfig &config = request.api().config;
            const QString root =
                normalizeDatabaseStorageRoot(config.resolvedActiveEntry(context.appRoot()).path, context.appRoot());
            return jsonResponse(sessionYearsToJson(discoverYearsWithDatabase(root)));
        });
    });

    router.patch("/session", RouteGuard::token, [&context](ApiRequest &request) {
        const SessionPatchFields fields = parseSessionPatchBody(request, context.appRoot());
        const JwtClaims &claims = request.jwtClaims();
        if (claims.isServiceManager) {
            const AppRuntimeConfig global = context.configHolder().current();
            const AppRuntimeConfig patched = applySessionPatch(context.appRoot(), global, fields, global);
            checkSessionTarget(context.appRoot(), patched, true);
            const AppRuntimeConfig next = context.persistRuntimeConfig(patched);
            context.databasePool().invalidateForClaims(claims);
            return jsonResponse(sessionToJson(next));
        }
        const qint64 userId = request.api().userSession.id().value_or(claims.sub.value_or(0));
        const bool supervisor = request.api().userSession.isSupervisor();
        const UserSessionRecord record =
            context.userSessions().updateForUser(userId, fields, [&](const AppRuntimeConfig &next) {
                checkSessionTarget(context.appRoot(), next, supervisor);
            });
        context.databasePool().invalidateForClaims(claims);
        return jsonResponse(sessionToJson(record.toRuntimeConfig(context.configHolder().current())));
    });

    return router;
}
