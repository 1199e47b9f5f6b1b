/*
 * Builds the router whose public GET /health reports the program version and the SQLite factory's
 * current schema version, in the body laid out by healthAnswer.
 */
#include "server/routes/health_router.h"

#include "core/constants/app_version.h"
#include "core/database/sqlite_local_database_factory.h"
#include "server/http/json_http.h"
#include "server/routes/health_wire.h"

ApiRouter createHealthRouter()
{
    ApiRouter router;
    router.get("/health", RouteGuard::publicRoute, [](ApiRequest &) {
        QString version = QStringLiteral(ORVANTA_VERSION).trimmed();
        // A version that is blank after trimming gets the same fallback as in ServerContext.
        if (version.isEmpty())
            version = QStringLiteral("1.0.0");
        return jsonResponse(health_wire::healthAnswer(version, SqliteLocalDatabaseFactory::currentVersion));
    });
    return router;
}
