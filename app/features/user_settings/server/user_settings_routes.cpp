#include "features/user_settings/server/user_settings_routes.h"

#include "server/http/json_http.h"
#include "server/server_context.h"
#include "features/user_settings/data/local_user_settings_repository.h"
#include "features/user_settings/data/user_settings_wire.h"

#include <memory>
#include <mutex>

namespace {

ApiResponse uiAnswer(const UserUiConfig &ui)
{
    return jsonResponse(userSettingsToJson(ui));
}

} // namespace

ApiRouter createUserSettingsRouter(ServerContext &context)
{
    ApiRouter router;
    // One store per router, shared by the worker threads; the connection
    // serialises its statements, the lock keeps a load's read-then-insert whole.
    struct Store {
        Store(LocalDatabase &database, const QString &appRoot) : repository(database, appRoot) {}
        LocalUserSettingsRepository repository;
        std::mutex mutex;
    };
    auto store = std::make_shared<Store>(*context.databases().main, context.appRoot());

    router.get(user_settings_wire::path().toStdString(), RouteGuard::token, [store](ApiRequest &request) {
        const JwtClaims &claims = request.jwtClaims();
        const std::optional<qint64> userId =
            claims.isServiceManager ? std::nullopt : std::optional<qint64>(claims.sub.value_or(0));
        std::lock_guard lock(store->mutex);
        return uiAnswer(store->repository.load(userId));
    });

    router.patch(user_settings_wire::path().toStdString(), RouteGuard::token, [&context, store](ApiRequest &request) {
        const UserUiConfig ui = userSettingsFromRequestBody(*readBodyValue(request));
        const JwtClaims &claims = request.jwtClaims();
        if (claims.isServiceManager) {
            // The route replaces the whole preferences: an empty body
            // clears them in the file too, as the answer says.
            AppRuntimeConfigChanges changes;
            changes.userUi = ui;
            context.persistRuntimeConfigWithUserUi(context.configHolder().current().copyWith(changes));
        } else {
            std::lock_guard lock(store->mutex);
            store->repository.save(ui, claims.sub.value_or(0));
        }
        return uiAnswer(ui);
    });

    return router;
}
