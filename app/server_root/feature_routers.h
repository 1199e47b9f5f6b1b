#pragma once

#include "server/http/api_router.h"

#include <functional>
#include <type_traits>
#include <vector>

class ServerContext;

// One router a feature declares for the server (ROUTES of its
// orvanta_feature): the feature's folder, the function's name, and the call.
struct FeatureRouter {
    const char *feature;
    const char *function;
    std::function<ApiRouter(ServerContext &)> create;
};

// A feature's router function takes the server context or nothing; either
// is called the same way.
template <typename Create>
std::function<ApiRouter(ServerContext &)> featureRouterCall(Create create)
{
    if constexpr (std::is_invocable_r_v<ApiRouter, Create, ServerContext &>)
        return [create](ServerContext &context) { return create(context); };
    else
        return [create](ServerContext &) { return create(); };
}

// Every feature's routers in the order the features and their functions are
// declared; the configuration writes it (generated/server_root).
const std::vector<FeatureRouter> &featureRouters();
