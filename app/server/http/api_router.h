#pragma once

#include "server/http/api_request.h"
#include "server/http/api_response.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a route asks of its caller beyond reaching it.
enum class RouteGuard {
    publicRoute, // no token: the token stage lets the request through
    token,       // a valid access token
    supervisor,  // a valid token of the service manager or of a supervisor
};

using ApiRouteHandler = std::function<ApiResponse(ApiRequest &)>;

// One route group: methods and path patterns in registration order. A
// pattern segment "<name>" matches any one path segment.
class ApiRouter {
public:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;
        RouteGuard guard = RouteGuard::token;
        ApiRouteHandler handler;
        // The largest request body the route reads; 0: the server's default.
        size_t maxBodyBytes = 0;
    };

    ApiRouter &get(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);
    ApiRouter &post(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);
    ApiRouter &put(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);
    ApiRouter &patch(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);
    ApiRouter &del(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);
    ApiRouter &add(const std::string &method, const std::string &pattern, RouteGuard guard, ApiRouteHandler handler);

    // Raises (or lowers) the body limit of the route added last. Bodies
    // above the server's default reach it only after the token stage.
    ApiRouter &withBodyLimit(size_t bytes)
    {
        if (!_routes.empty())
            _routes.back().maxBodyBytes = bytes;
        return *this;
    }

    const std::vector<Route> &routes() const { return _routes; }

private:
    std::vector<Route> _routes;
};

// The routers of every group mounted under one prefix, tried in mount order.
class ApiRouteTable {
public:
    struct Match {
        const ApiRouter::Route *route = nullptr;
        std::vector<std::pair<std::string, std::string>> params;
    };

    explicit ApiRouteTable(std::string prefix = "/api/v1") : _prefix(std::move(prefix)) {}

    void mount(ApiRouter router) { _groups.push_back(std::move(router)); }

    // The first route whose method and pattern match; a GET route also
    // matches HEAD. No route: Match::route is null.
    Match match(const std::string &method, const std::string &path) const;

    // Whether the routes of this path (whatever their method) are public:
    // their guards alone decide what the token stage lets through. The path
    // is compared as normalizeApiPath leaves it ("api/v1/…", no slashes at
    // the ends), so "/api/v1/health/" is as public as "/api/v1/health".
    bool isPublicPath(const std::string &normalizedPath) const;

    // Every mounted route, in mount order, with the prefix.
    struct Listed {
        std::string method;
        std::string path; // the pattern under the prefix ("/api/v1/forms/<id>")
        RouteGuard guard = RouteGuard::token;
    };
    std::vector<Listed> listRoutes() const;

private:
    std::string _prefix;
    std::vector<ApiRouter> _groups;
};

// Splits a path at "/", dropping the empty piece before a leading "/" only,
// so a trailing "/" leaves an empty last segment.
std::vector<std::string_view> splitPathSegments(std::string_view path);
