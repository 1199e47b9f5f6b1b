#include "features/users/server/users_routes.h"

#include "server/http/json_http.h"
#include "features/users/data/users_wire.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"
#include "features/users/data/users_repository.h"

namespace {

UsersRepository usersOf(const ServerContext &context)
{
    return ServerRepositoryFactory::users(context);
}

ApiResponse userAnswer(const AppUserRecord &user, int status)
{
    Json body = Json::object();
    body["user"] = appUserRecordToJson(user);
    return jsonResponse(body, status);
}

// Sessions of a user that lost its password or its type must log in again,
// and so must a deleted user's; its pairs in the pool go as well.
void dropSessionsOfUser(ServerContext &context, qint64 userId)
{
    context.refreshTokens().revokeAllForUserId(userId);
    JwtClaims claims;
    claims.sub = userId;
    context.databasePool().invalidateForClaims(claims);
}

} // namespace

ApiRouter createUsersRouter(ServerContext &context)
{
    ApiRouter router;

    router.get("/app-users/any", RouteGuard::publicRoute, [&context](ApiRequest &) {
        Json body = Json::object();
        body["hasAny"] = UsersRepository(context.mainReader()).hasAnyUsers();
        return jsonResponse(body);
    });

    router.get("/app-users", RouteGuard::supervisor, [&context](ApiRequest &) {
        Json users = Json::array();
        for (const AppUserRecord &u : usersOf(context).listUsers())
            users.push_back(appUserRecordToJson(u));
        Json body = Json::object();
        body["users"] = users;
        return jsonResponse(body);
    });

    router.post("/app-users", RouteGuard::supervisor, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const AppUserDraft draft = appUserDraftFromJson(readJsonBody(request), std::nullopt);
            const AppUserRecord saved = usersOf(context).save(draft, context.configHolder().currentPtr()->userUi);
            context.refreshTokens().revokeAllForServiceManager();
            return userAnswer(saved, 201);
        });
    });

    router.patch("/app-users/<id>", RouteGuard::supervisor, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const auto id = parseRouteInt(request.pathParam("id"));
            if (!id)
                return jsonError(QStringLiteral("Invalid id"), 400);
            const UsersRepository users = usersOf(context);
            const auto before = users.findById(*id);
            if (!before)
                return jsonError(QStringLiteral("Not found"), 404);
            const AppUserDraft draft = appUserDraftFromJson(readJsonBody(request), *id);
            const AppUserRecord saved = users.save(draft);
            const bool passwordChanged = draft.clearPassword || (draft.newPassword && !draft.newPassword->isEmpty());
            if (passwordChanged || saved.userType != before->userType)
                dropSessionsOfUser(context, *id);
            return userAnswer(saved, 200);
        });
    });

    router.del("/app-users/<id>", RouteGuard::supervisor, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const auto id = parseRouteInt(request.pathParam("id"));
            if (!id)
                return jsonError(QStringLiteral("Invalid id"), 400);
            const UsersRepository users = usersOf(context);
            if (!users.findById(*id))
                return jsonError(QStringLiteral("Not found"), 404);
            users.softDelete(*id);
            dropSessionsOfUser(context, *id);
            ApiResponse r;
            r.status = 204;
            return r;
        });
    });

    return router;
}
