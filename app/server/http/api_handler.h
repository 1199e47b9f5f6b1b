#pragma once

#include "server/http/api_router.h"

#include <httplib.h>

#include <memory>

class ServerContext;

// The pipeline in front of the API routes, outermost first: CORS, the
// maintenance gate of a pending program update, the access token (with the
// caller's request context), the request log, the router.
class ApiHandler {
public:
    ApiHandler(ServerContext &context, ApiRouteTable routes);

    ApiResponse handle(const httplib::Request &request) const;

private:
    ApiResponse afterCors(const httplib::Request &request) const;
    ApiResponse afterToken(ApiRequest &request) const;
    ApiResponse route(ApiRequest &request) const;

    ServerContext &_context;
    ApiRouteTable _routes;
};

// Path without leading "/" and without trailing "/" (while longer than one
// character), as the token stage compares it.
std::string normalizeApiPath(const std::string &path);
