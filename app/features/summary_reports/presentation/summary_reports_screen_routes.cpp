/*
 * Registers the summary report list route and the route for one report's forms. When the list
 * builder runs, it turns the current session into two limits, the caller and the set of
 * organisations, and passes them to a new view model. The screen shares ownership of that view
 * model, and loading starts once the screen exists. New report ids travel back to the session
 * service through a callback, so the next list that is built starts with them.
 */
#include "features/summary_reports/presentation/summary_reports_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/summary_reports/presentation/summary_report_forms_screen.h"
#include "features/summary_reports/presentation/summary_reports_screen.h"
#include "features/summary_reports/presentation/summary_table_fill_view_model_extension.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

namespace {

int sessionYear(const std::shared_ptr<const AppContext> &context)
{
    // Without a session scope the year is 0, and that value goes on to recalculation, import and
    // export.
    const auto scope = context->find<OrvantaSessionScope>();
    return scope ? scope->config().year : 0;
}

} // namespace

void registerSummaryReportsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    registerSummaryTableFillExtension();
    RouteDefinition list;
    list.path = QStringLiteral("/summary-reports");
    list.name = QStringLiteral("summaryReports");
    // The session, limits and year are read each time this builder runs, so a later change of
    // session shows in the next screen built, not in one already open.
    list.builder = [context](const RouteMatch &) -> QWidget * {
        const auto stores = context->get<RepositoryBuilder<SummaryReportsRepository>>();
        std::optional<AppUserSession> caller;
        std::optional<QSet<qint64>> organisations;
        const auto session = context->find<AppUserSessionService>();
        if (session) {
            // With no session, or for a service manager, both optionals stay empty and the view
            // model filters nothing. A supervisor gets a caller but no organisation limit. Anyone
            // else gets both: administration ids 2 and 5 give the set {2, 5}, and an empty list
            // gives an empty set, which still counts as a limit.
            if (session->currentSession() && !session->isServiceManager()) {
                caller = *session->currentSession();
                // A composition holds only organisations its author may see;
                // supervisors see them all.
                if (!session->isSupervisor()) {
                    const QList<qint64> admin = session->currentSession()->administrationIds();
                    organisations = QSet<qint64>(admin.begin(), admin.end());
                }
            }
        }
        auto viewModel = std::make_shared<SummaryReportsViewModel>([stores] { return stores->build(); },
                                                                   *context->get<SerialExecutor>(),
                                                                   sessionYear(context), caller, organisations);
        if (session) {
            // A report she creates stays hers on the other screens and
            // when she comes back here.
            const std::weak_ptr<AppUserSessionService> weak = session;
            viewModel->setOnReportAssigned([weak](qint64 id) {
                if (const auto s = weak.lock())
                    s->addAssignedSummaryReport(id);
            });
        }
        auto *screen = new SummaryReportsScreen(context, viewModel);
        // load() emits stateChanged for the loading state before it returns, so it comes after the
        // screen has received the view model.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(list));

    RouteDefinition forms;
    forms.path = QStringLiteral("/summary-reports/:summaryReportId/forms");
    forms.name = QStringLiteral("summaryReportForms");
    forms.builder = [context](const RouteMatch &match) -> QWidget * {
        // An id that intParam cannot supply becomes 0, and the forms screen is still built.
        return new SummaryReportFormsScreen(context, match.intParam(QStringLiteral("summaryReportId")).value_or(0));
    };
    router.addRoute(std::move(forms));
}
