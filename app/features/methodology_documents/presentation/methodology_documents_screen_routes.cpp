/*
 * Ties the conversion route to a builder that makes the screen together with its own service and
 * view model on each call, so a list of files is not shared between two screens.
 */
#include "features/methodology_documents/presentation/methodology_documents_screen_routes.h"

#include "core/router/orvanta_router.h"
#include "features/methodology_documents/presentation/methodology_conversion_screen.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"

void registerMethodologyDocumentsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/methodology-conversion");
    route.name = QStringLiteral("methodologyConversion");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        const auto scope = context->find<OrvantaSessionScope>();
        // Copied when the screen is built: later session changes reach only screens built
        // afterwards. Without a session scope the default session's root and year are used.
        const OrvantaSessionData session = scope ? scope->data() : OrvantaSessionData();
        auto service = std::make_shared<const MethodologyConversionService>(MethodologyStorage(session.applicationRoot));
        auto viewModel = std::make_shared<MethodologyConversionViewModel>(service, session.config.year);
        return new MethodologyConversionScreen(context, viewModel);
    };
    router.addRoute(std::move(route));
}
