/*
 * Registers the route that opens the calculated forms screen. Each time the route is built, it
 * reads the user's session to decide which summary reports may be shown, wraps the repository
 * builders in factories, hands these with the shared serial executor to a new view model, and puts
 * the screen on top. The first load is started last.
 */
#include "features/calculated_forms/presentation/calculated_forms_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/calculated_forms/presentation/calculated_forms_screen.h"
#include "features/calculated_forms/presentation/calculated_table_fill_view_model_extension.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

void registerCalculatedFormsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    registerCalculatedTableFillExtension();
    RouteDefinition route;
    route.path = QStringLiteral("/calculated-forms");
    route.name = QStringLiteral("calculatedForms");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        const auto lists = context->get<RepositoryBuilder<CalculatedFormsRepository>>();
        const auto conditions = context->get<RepositoryBuilder<CalculationConditionsRepository>>();
        const auto formData = context->get<RepositoryBuilder<FormDataEntryRepository>>();
        // No value means no filter, which is what a service manager or a missing session gets. An
        // empty set is different: it hides every report. The set is taken once per build, so a
        // later session change does not reach a screen already open.
        std::optional<QSet<qint64>> visible;
        if (const auto session = context->find<AppUserSessionService>()) {
            if (session->currentSession() && !session->isServiceManager()) {
                const QList<qint64> ids = session->currentSession()->summaryReportIds();
                visible = QSet<qint64>(ids.begin(), ids.end());
            }
        }
        const auto prints = context->get<RepositoryBuilder<FormDataPrintStore>>();
        // Each factory keeps its own builder handle and calls build() only when the view model
        // asks for a store.
        CalculatedFormsStores stores{[lists] { return lists->build(); }, [conditions] { return conditions->build(); },
                                     [formData] { return formData->build(); }, [prints] { return prints->build(); }};
        auto viewModel =
            std::make_shared<CalculatedFormsViewModel>(std::move(stores), context->get<SerialExecutor>(), visible);
        auto *screen = new CalculatedFormsScreen(context, viewModel);
        // load() emits stateChanged before it returns, so the screen is created first.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
