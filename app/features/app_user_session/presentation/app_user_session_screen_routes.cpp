/*
 * Adds one route whose builder makes a new login screen for a match, under that match's page
 * parent. The builder captures the context by shared pointer and so keeps it alive as long as the
 * route holds the builder.
 */
#include "features/app_user_session/presentation/app_user_session_screen_routes.h"

#include "core/router/orvanta_router.h"
#include "features/app_user_session/presentation/app_user_login_screen.h"
#include "shared/app/app_context.h"

void registerAppUserSessionRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition login;
    login.path = QStringLiteral("/app-user-login");
    login.name = QStringLiteral("appUserLogin");
    login.builder = [context](const RouteMatch &match) -> QWidget * {
        // An empty "from" is passed as nullopt, so the screen needs to tell only a text from none.
        const QString from = match.query(QStringLiteral("from"));
        return new AppUserLoginScreen(context, from.isEmpty() ? std::nullopt : std::optional<QString>(from),
                                      match.pageParent);
    };
    router.addRoute(std::move(login));
}
