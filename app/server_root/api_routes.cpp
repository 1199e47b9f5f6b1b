#include "server_root/api_routes.h"

#include "features/form_transfer/data/local_form_wipe_excel_backup.h"
#include "server/routes/health_router.h"
#include "server/server_context.h"
#include "server_root/feature_routers.h"

std::unique_ptr<ApiHandler> createApiHandler(ServerContext &context)
{
    // The structure imports of the report-forms routes back a form's values
    // up as the transfer feature's workbooks (the one hook a lower feature
    // leaves for the roots to fill; the desktop fills it with its stores).
    installLocalFormWipeExcelBackup();
    ApiRouteTable routes("/api/v1");
    routes.mount(createHealthRouter());
    for (const FeatureRouter &router : featureRouters())
        routes.mount(router.create(context));
    return std::make_unique<ApiHandler>(context, std::move(routes));
}
