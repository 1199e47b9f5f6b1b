/*
 * Registers the route "/", whose builder makes a new HomeScreen under the match's page parent and
 * keeps the context alive by holding its shared pointer.
 */
#include "client/presentation/home_screen_routes.h"

#include "client/presentation/home_screen.h"
#include "core/router/orvanta_router.h"

void registerHomeRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition home;
    home.path = QStringLiteral("/");
    home.name = QStringLiteral("home");
    home.builder = [context](const RouteMatch &match) -> QWidget * { return new HomeScreen(context, match.pageParent); };
    router.addRoute(std::move(home));
}
