#include "features/session/server/session_routes.h"

#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "features/session/data/session_wire.h"
#include "server/server_context.h"
#include "server/session/session_patch.h"
#include "server/session/session_target_check.h"
#include "shared/services/storage/database_storage_paths.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// The answer of GET /session for each working settings object: a settings
// object never changes once shared, and every request on the same one (each
// of a user's requests until the session or the global settings change)
// reads the same answer.
class SessionAnswers {
public:
    ApiResponse answerFor(const std::shared_ptr<const AppRuntimeConfig> &config)
    {
        {
            std::shared_lock lock(_mutex);
            if (const auto it = _answers.find(config.get()); it != _answers.end())
                return it->second.answer;
        }
        ApiResponse answer = jsonResponse(session_wire::sessionAnswer(*config));
        std::unique_lock lock(_mutex);
        // Replaced settings stay held here until the next sweep.
        if (_answers.size() >= kMaxAnswers)
            _answers.clear();
        _answers.try_emplace(config.get(), Held{config, answer});
        return answer;
    }

private:
    static constexpr size_t kMaxAnswers = 256;
    struct Held {
        std::shared_ptr<const AppRuntimeConfig> config; // keeps its address unused by another
        ApiResponse answer;
    };
    std::shared_mutex _mutex;
    std::unordered_map<const AppRuntimeConfig *, Held> _answers;
};

} // namespace

ApiRouter createSessionRouter(ServerContext &context)
{
    ApiRouter router;

    auto answers = std::make_shared<SessionAnswers>();
    router.get("/session", RouteGuard::token, [answers](ApiRequest &request) {
        return answers->answerFor(request.api().sharedConfig);
    });

    // The years of the caller's storage that have databases: the client asks
    // before a switch would open a year that starts empty.
    router.get("/session/years", RouteGuard::token, [&context](ApiRequest &request) {
        const AppRuntimeConfig &config = request.api().config;
        const QString root =
            normalizeDatabaseStorageRoot(config.resolvedActiveEntry(context.appRoot()).path, context.appRoot());
        return jsonResponse(sessionYearsToJson(discoverYearsWithDatabase(root)));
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
            return jsonResponse(session_wire::sessionAnswer(next));
        }
        const qint64 userId = request.api().userSession.id().value_or(claims.sub.value_or(0));
        const bool supervisor = request.api().userSession.isSupervisor();
        const UserSessionRecord record =
            context.userSessions().updateForUser(userId, fields, [&](const AppRuntimeConfig &next) {
                checkSessionTarget(context.appRoot(), next, supervisor);
            });
        context.databasePool().invalidateForClaims(claims);
        return jsonResponse(session_wire::sessionAnswer(record.toRuntimeConfig(context.configHolder().current())));
    });

    return router;
}
