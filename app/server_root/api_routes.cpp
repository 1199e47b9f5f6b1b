#include "server_root/api_routes.h"

#include "server/routes/health_router.h"
#include "server/server_context.h"
#include "server_root/feature_routers.h"

std::unique_ptr<ApiHandler> createApiHandler(ServerContext &context)
{
    ApiRouteTable routes("/api/v1");
    routes.mount(createHealthRouter());
    for (const FeatureRouter &router : featureRouters())
        routes.mount(router.create(context));
    return std::make_unique<ApiHandler>(context, std::move(routes));
}
