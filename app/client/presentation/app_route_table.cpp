// The desktop program's route table.
//
// How a feature adds its screens: in its presentation folder it declares
//
//   void register<Feature>Routes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
//
// (in <feature>_screen_routes.h), registering its paths with router.addRoute
// or router.addShell, and names it in its orvanta_feature (SCREENS); the
// configuration writes the list registerFeatureRoutes below walks. No two
// features' paths match one location, so their order decides nothing. Its
// screens read their stores through context->get<RepositoryBuilder<XRepository>>()
// and run store calls on context->get<SerialExecutor>(). A path whose feature has not registered yet
// shows the router's not-found page. The gate, the blocked paths and the
// admin-only screens below apply to every route; a feature adds no guard of
// its own for them.

#include "client/presentation/app_route_table.h"

#include "client/presentation/feature_screens.h"
#include "client/presentation/home_screen_routes.h"
#include "core/router/route_location.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"

namespace {

const QString kLoginPath = QStringLiteral("/app-user-login");

void registerFeatureRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    registerHomeRoutes(router, context);
    for (const FeatureScreens &screens : featureScreens())
        screens.registerRoutes(router, context);
}

} // namespace

QString effectivePathForAuth(const RouteMatch &state)
{
    const QString path = state.location.path;
    return path.isEmpty() ? QStringLiteral("/") : path;
}

std::optional<QString> appUserRedirect(const RouteMatch &state, const AppUserSessionService &session)
{
    if (!session.isInitialized())
        return std::nullopt;
    const QString path = effectivePathForAuth(state);
    if (!session.loginRequired()) {
        if (path == kLoginPath) {
            const QString from = state.location.queryValue(QStringLiteral("from"));
            return from.isEmpty() ? QStringLiteral("/") : from;
        }
        // Only the users screen is closed to the others; every other screen
        // opens, and the server refuses the changes a caller may not make.
        if (path == QLatin1String("/users") && !session.isSupervisor())
            return QStringLiteral("/");
        return std::nullopt;
    }
    if (path == kLoginPath)
        return std::nullopt;
    QString requested = path;
    if (state.location.hasQuery())
        requested += QLatin1Char('?') + state.location.queryString();
    return kLoginPath + QStringLiteral("?from=") + encodeUriComponent(requested);
}

std::optional<QString> appGlobalRedirect(const RouteMatch &state, const AppUserSessionService &session,
                                         const AdminModeService &adminMode, const PlatformCapabilities &capabilities)
{
    if (auto gate = appUserRedirect(state, session))
        return gate;
    const QString path = effectivePathForAuth(state);
    if (capabilities.isRouteBlocked(path))
        return QStringLiteral("/");
    if ((path == QLatin1String("/control-ai-review") || path == QLatin1String("/control-comment-review")
         || path.startsWith(QLatin1String("/table-structure-review/")))
        && !adminMode.isAdminMode())
        return QStringLiteral("/");
    return std::nullopt;
}

std::unique_ptr<OrvantaRouter> createAppRouter(const std::shared_ptr<AppContext> &context,
                                               const PlatformCapabilities &capabilities)
{
    auto router = std::make_unique<OrvantaRouter>();
    context->setRouter(router.get());
    const std::shared_ptr<AppUserSessionService> session = context->get<AppUserSessionService>();
    const std::shared_ptr<AdminModeService> adminMode = context->get<AdminModeService>();
    registerFeatureRoutes(*router, context);
    // The services outlive no router of theirs: they hold none, and the
    // capture keeps them alive for the router's lifetime.
    router->setGlobalRedirect([session, adminMode, capabilities](const RouteMatch &state) {
        return appGlobalRedirect(state, *session, *adminMode, capabilities);
    });
    OrvantaRouter *raw = router.get();
    QObject::connect(session.get(), &AppUserSessionService::changed, raw, [raw] { raw->refresh(); });
    QObject::connect(adminMode.get(), &AdminModeService::changed, raw, [raw] { raw->refresh(); });
    raw->go(QStringLiteral("/"));
    return router;
}
