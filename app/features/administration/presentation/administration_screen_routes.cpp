/*
 * Adds the administration page to the router, with a builder that makes a new view model and
 * screen on each call.
 */
#include "features/administration/presentation/administration_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/administration/data/administration_repository.h"
#include "features/administration/presentation/administration_screen.h"
#include "features/administration/presentation/administration_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

void registerAdministrationRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/administration");
    route.name = QStringLiteral("administration");
    // Holds the shared context by value, so it lives as long as the builder does. The repository
    // builder must be present in it, as the result is dereferenced unchecked.
    route.builder = [context](const RouteMatch &) -> QWidget * {
        auto *viewModel = new AdministrationViewModel(*context->get<RepositoryBuilder<AdministrationRepository>>(),
                                                      context->get<SerialExecutor>());
        auto *screen = new AdministrationScreen(context, viewModel);
        // Started after the screen has connected, so the screen gets the loading state too.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
