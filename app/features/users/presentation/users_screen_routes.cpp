/*
 * Registers the users screen with the router and gathers from the app context what its view model
 * works with. The route's builder makes a fresh view model and screen at each call; registering
 * alone loads nothing.
 */
#include "features/users/presentation/users_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/administration/data/administration_repository.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "features/users/data/users_repository.h"
#include "features/users/presentation/users_screen.h"
#include "features/users/presentation/users_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

namespace {

UsersViewModel::Sources sourcesOf(const std::shared_ptr<const AppContext> &context)
{
    UsersViewModel::Sources sources;
    sources.users = *context->get<RepositoryBuilder<UsersRepository>>();
    sources.administration = *context->get<RepositoryBuilder<AdministrationRepository>>();
    // Every summary report: the users screen assigns them, whatever the
    // supervisor's own assignments.
    const auto reports = context->get<RepositoryBuilder<SummaryReportsRepository>>();
    // The loader holds the builder and not a repository, so the repository is built when the
    // loader runs, which the view model does on its executor.
    sources.summaryReports = [reports]() {
        QList<SummaryReportPickerItem> items;
        for (const SummaryReport &report : reports->build()->loadAll(true))
            items.append({report.id, report.title});
        return items;
    };
    // Without a session scope initialUi keeps its default value.
    if (const auto scope = context->find<OrvantaSessionScope>())
        sources.initialUi = scope->config().userUi;
    if (const auto session = context->find<AppUserSessionService>()) {
        // The weak pointer keeps these sources from prolonging the session service's life. Once
        // the service is gone no session is reported, so the caller counts as a plain supervisor,
        // and the service manager counts as able to log in.
        const std::weak_ptr<AppUserSessionService> weak = session;
        sources.currentSession = [weak]() -> std::optional<AppUserSession> {
            if (const auto s = weak.lock())
                return s->currentSession();
            return std::nullopt;
        };
        sources.serviceManagerCanLogIn = [weak]() {
            const auto s = weak.lock();
            return !s || s->serviceManagerCanLogIn();
        };
    }
    sources.executor = context->get<SerialExecutor>();
    return sources;
}

} // namespace

void registerUsersRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/users");
    route.name = QStringLiteral("users");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        auto *viewModel = new UsersViewModel(sourcesOf(context));
        auto *screen = new UsersScreen(context, viewModel);
        // The screen is connected by now, so it gets the loading state and then the result.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
