#pragma once

#include "server/auth/jwt_claims.h"

#include <httplib.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ApiRequestContext;

// One request as the API handler and the route handlers see it: the request
// read by the HTTP toolkit, the values of the route's <name> segments, and
// what the token stage attached to it.
class ApiRequest {
public:
    explicit ApiRequest(const httplib::Request &http) : _http(http) {}

    const httplib::Request &http() const { return _http; }
    const std::string &method() const { return _http.method; }
    const std::string &path() const { return _http.path; }
    const std::string &body() const { return _http.body; }
    // Missing headers read as empty text.
    std::string header(const char *name) const { return _http.get_header_value(name); }
    bool hasQueryParam(const char *name) const { return _http.has_param(name); }
    std::string queryParam(const char *name) const { return _http.get_param_value(name); }

    // The value of a <name> segment of the matched route ("" when the route has none).
    std::string pathParam(const std::string &name) const;
    void setPathParams(std::vector<std::pair<std::string, std::string>> params) { _pathParams = std::move(params); }

    // Attached by the token stage.
    void setJwtClaims(const JwtClaims &claims) { _claims = claims; }
    void setApiContext(std::shared_ptr<ApiRequestContext> context) { _context = std::move(context); }
    bool hasJwtClaims() const { return _claims.has_value(); }
    bool hasApiContext() const { return _context != nullptr; }

    // Both fail when the request does not carry them (public routes, and the
    // context on GET /auth/me).
    const JwtClaims &jwtClaims() const;
    ApiRequestContext &api() const;

private:
    const httplib::Request &_http;
    std::vector<std::pair<std::string, std::string>> _pathParams;
    std::optional<JwtClaims> _claims;
    std::shared_ptr<ApiRequestContext> _context;
};
