#include "server_root/api_routes.h"

#include "features/administration/server/administration_routes.h"
#include "features/form_controls/server/form_controls_routes.h"
#include "features/form_data_entry/server/form_data_entry_routes.h"
#include "features/formula_decode/server/formula_routes.h"
#include "features/indicators/server/indicators_routes.h"
#include "features/medical_types/server/medical_types_routes.h"
#include "features/report_forms/server/report_forms_routes.h"
#include "features/report_levels/server/report_levels_routes.h"
#include "features/session/server/auth_routes.h"
#include "features/summary_reports/server/summary_reports_routes.h"
#include "features/updates/server/app_update_routes.h"
#include "server/routes/health_router.h"
#include "features/session/server/session_routes.h"
#include "features/user_settings/server/user_settings_routes.h"
#include "features/users/server/users_routes.h"
#include "server/server_context.h"

std::unique_ptr<ApiHandler> createApiHandler(ServerContext &context)
{
    ApiRouteTable routes("/api/v1");
    routes.mount(createHealthRouter());
    routes.mount(createAuthRouter(context));
    routes.mount(createSessionRouter(context));
    routes.mount(createUsersRouter(context));
    routes.mount(createUserSettingsRouter(context));
    routes.mount(createFormControlsRouter(context));
    routes.mount(createFormDataEntryRouter());
    routes.mount(createFormulaRouter());
    routes.mount(createMedicalTypesRouter());
    routes.mount(createAdministrationRouter(context));
    routes.mount(createSummaryReportsRouter(context));
    routes.mount(createIndicatorsRouter());
    routes.mount(createReportFormsRouter(context));
    routes.mount(createSubReportsRouter(context));
    routes.mount(createAppUpdateRouter(context));
    return std::make_unique<ApiHandler>(context, std::move(routes));
}
