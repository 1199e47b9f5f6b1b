/*
 * Reads what earlier stages attached to a request; absent claims or context throw a State error.
 */
#include "server/http/api_request.h"

#include "core/utils/app_error.h"

std::string ApiRequest::pathParam(const std::string &name) const
{
    for (const auto &p : _pathParams) {
        if (p.first == name)
            return p.second;
    }
    // Unambiguous for routed requests, since the router never matches a parameter to an empty
    // segment.
    return {};
}

const JwtClaims &ApiRequest::jwtClaims() const
{
    if (!_claims)
        throw AppError(QStringLiteral("Запрос не несёт jwtClaims"), AppError::Kind::State);
    return *_claims;
}

ApiRequestContext &ApiRequest::api() const
{
    if (!_context)
        throw AppError(QStringLiteral("Запрос не несёт apiRequestContext"), AppError::Kind::State);
    return *_context;
}
