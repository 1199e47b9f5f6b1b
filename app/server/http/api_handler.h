#pragma once

#include "server/http/api_router.h"

#include <httplib.h>

#include <memory>
#include <optional>

class ServerContext;

// The pipeline in front of the API routes, outermost first: CORS, the
// maintenance gate of a pending program update, the access token (with the
// caller's request context), the request log, the router.
class ApiHandler {
public:
    ApiHandler(ServerContext &context, ApiRouteTable routes);

    ApiResponse handle(const httplib::Request &request) const;

    // For a request whose body has not been read yet: the answer of the
    // stages that need no body (maintenance gate, access token), or none
    // when the request goes on. A protected path is refused before a byte of
    // an anonymous body is read.
    std::optional<ApiResponse> answerBeforeBody(const httplib::Request &request) const;
    // The largest body the request's route accepts.
    size_t bodyLimitFor(const httplib::Request &request, size_t defaultLimit) const;
    const ApiRouteTable &routes() const { return _routes; }

private:
    // Maintenance gate and access token; the claims of a protected path.
    std::optional<ApiResponse> gate(const httplib::Request &request, std::optional<JwtClaims> *claims) const;
    ApiResponse afterCors(const httplib::Request &request) const;
    ApiResponse afterToken(ApiRequest &request) const;
    ApiResponse route(ApiRequest &request) const;

    ServerContext &_context;
    ApiRouteTable _routes;
};

// Path without leading "/" and without trailing "/" (while longer than one
// character), as the token stage compares it.
std::string normalizeApiPath(const std::string &path);
