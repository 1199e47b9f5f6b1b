/*
 * Adds one route whose builder, each time it is called, takes the repository and executor from the
 * context, joins them in a view model and hands that to a new screen.
 */
#include "features/report_forms/presentation/report_forms_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/report_forms/presentation/report_forms_screen.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

void registerReportFormsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/report-forms");
    route.name = QStringLiteral("reportForms");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        auto repository = context->get<RepositoryBuilder<ReportFormsRepository>>()->build();
        auto viewModel = std::make_shared<ReportFormsViewModel>(repository, *context->get<SerialExecutor>());
        auto *screen = new ReportFormsScreen(context, viewModel);
        // Comes after the screen is built, so the first state change finds the screen already
        // holding the view model.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
