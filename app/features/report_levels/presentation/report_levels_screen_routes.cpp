/*
 * Builds the report levels screen when the router asks for it and wires its view model to the
 * stores, the session and the executor of the application context. Registration only stores the
 * builder; the services, the view model and the screen are made anew on each run of it. The stores
 * are handed over as functions, so a store is built when it is needed and not once for the life of
 * the screen.
 */
#include "features/report_levels/presentation/report_levels_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/report_levels/presentation/report_levels_screen.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

void registerReportLevelsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/report-levels");
    route.name = QStringLiteral("reportLevels");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        ReportLevelsServices services;
        const auto stores = context->get<RepositoryBuilder<SubReportsRepository>>();
        const auto files = context->get<RepositoryBuilder<SubReportDataFiles>>();
        const auto summing = context->get<RepositoryBuilder<SubReportsSumming>>();
        services.store = [stores] { return stores->build(); };
        services.dataFiles = [files] { return files->build(); };
        services.summing = [summing] { return summing->build(); };
        // The view model keeps a plain reference to this executor and no share in it, so the
        // executor must outlive the view model.
        services.executor = context->get<SerialExecutor>().get();
        // The two closures below hold the context weakly, so they do not keep it alive. Once it is
        // gone, they answer with default session data and with false, and changes are refused.
        const std::weak_ptr<const AppContext> weak = context;
        services.session = [weak]() -> OrvantaSessionData {
            const auto c = weak.lock();
            const auto scope = c ? c->find<OrvantaSessionScope>() : nullptr;
            return scope ? scope->data() : OrvantaSessionData();
        };
        services.callerIsSupervisor = [weak] {
            const auto c = weak.lock();
            const auto session = c ? c->find<AppUserSessionService>() : nullptr;
            return session && session->isSupervisor();
        };
        auto viewModel = std::make_shared<ReportLevelsViewModel>(services);
        auto *screen = new ReportLevelsScreen(context, viewModel);
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
