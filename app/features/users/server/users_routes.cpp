#include "features/users/server/users_routes.h"

#include "features/users/data/local_users_repository.h"
#include "features/users/data/users_wire.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"
#include "server/server_context.h"

namespace {

// The users live in the server's own main database, whatever year the
// caller works on.
LocalUsersRepository usersOf(const ServerContext &context)
{
    return LocalUsersRepository(context.databases().main);
}

ApiResponse userAnswer(const AppUserRecord &user, int status)
{
    return jsonResponse(userAnswerJson(user), status);
}

// Sessions of a user that lost its password or its type must log in again,
// and so must a deleted user's; its pairs in the pool go as well.
void dropSessionsOfUser(ServerContext &context, qint64 userId)
{
    context.userCache().drop(userId);
    context.refreshTokens().revokeAllForUserId(userId);
    JwtClaims claims;
    claims.sub = userId;
    context.databasePool().invalidateForClaims(claims);
}

AppError notFound()
{
    return AppError::notFound(QStringLiteral("Not found"));
}

} // namespace

ApiRouter createUsersRouter(ServerContext &context)
{
    ApiRouter router;

    const std::string any = users_wire::anyPath().toStdString();
    const std::string list = users_wire::listPath().toStdString();
    const std::string one = users_wire::userRoutePattern().toStdString();

    router.get(any, RouteGuard::publicRoute, [&context](ApiRequest &) {
        return jsonResponse(usersAnyAnswerJson(LocalUsersRepository(context.mainReader()).hasAnyUsers()));
    });

    router.get(list, RouteGuard::supervisor, [&context](ApiRequest &) {
        return jsonResponse(usersListAnswerJson(usersOf(context).listUsers()));
    });

    router.post(list, RouteGuard::supervisor, [&context](ApiRequest &request) {
        const AppUserDraft draft = appUserDraftFromJson(*readBodyValue(request), std::nullopt);
        const AppUserRecord saved = usersOf(context).save(draft, context.configHolder().currentPtr()->userUi);
        context.refreshTokens().revokeAllForServiceManager();
        return userAnswer(saved, 201);
    });

    router.patch(one, RouteGuard::supervisor, [&context](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const LocalUsersRepository users = usersOf(context);
        const auto before = users.findById(id);
        if (!before)
            throw notFound();
        const AppUserDraft draft = appUserDraftFromJson(*readBodyValue(request), id);
        const AppUserRecord saved = users.save(draft);
        // Assignments and the login may have changed: the guards must
        // see the stored user at its next request.
        context.userCache().drop(id);
        const bool passwordChanged = draft.clearPassword || (draft.newPassword && !draft.newPassword->isEmpty());
        if (passwordChanged || saved.userType != before->userType)
            dropSessionsOfUser(context, id);
        return userAnswer(saved, 200);
    });

    router.del(one, RouteGuard::supervisor, [&context](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const LocalUsersRepository users = usersOf(context);
        if (!users.findById(id))
            throw notFound();
        users.softDelete(id);
        dropSessionsOfUser(context, id);
        ApiResponse r;
        r.status = 204;
        return r;
    });

    return router;
}
