/*
 * Writes a token's claims as compact JSON and reads them back together with the expiry. Decoding
 * refuses the whole payload when exp or login is missing or of the wrong type, or when the manager
 * flag or user type has the wrong type; if one of those two is absent, the default in JwtClaims
 * stands. The expiry is only returned, not compared with the clock.
 */
#include "server/auth/jwt_payload_codec.h"
#include "shared/data/json.h"

#include <cmath>
#include <cstdint>

namespace jwt_payload_codec {

QByteArray encode(std::optional<qint64> userId, const QString &login, AppUserType userType, bool isServiceManager,
                  qint64 issuedAt, qint64 expiresAt)
{
    Json payload = Json::object();
    // Without a user id the key is left out, and decode reads that back as an empty sub.
    if (userId)
        payload["sub"] = *userId;
    payload["login"] = login;
    payload["userType"] = appUserTypeName(userType);
    payload["isServiceManager"] = isServiceManager;
    payload["iat"] = issuedAt;
    payload["exp"] = expiresAt;
    return json::dumpCompact(payload);
}

std::optional<std::pair<JwtClaims, qint64>> decode(const QByteArray &payloadBytes)
{
    Json payload;
    try {
        payload = Json::parse(payloadBytes.constData(), payloadBytes.constData() + payloadBytes.size());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!payload.is_object())
        return std::nullopt;

    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number())
        return std::nullopt;
    qint64 expSeconds = 0;
    if (exp->is_number_float()) {
        // The fraction is cut off: 1700000000.9 becomes 1700000000.
        const double v = std::trunc(exp->get<double>());
        if (!std::isfinite(v))
            return std::nullopt;
        // Converting a real beyond the range of qint64 is undefined; an
        // expiry that far away is clamped, one that far back has passed.
        expSeconds = v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : qint64(v);
    } else if (exp->is_number_unsigned()) {
        // The parser stores integers without a minus sign as unsigned, so an ordinary expiry comes
        // this way. 10000000000000000000 fits here but not in qint64, and is clamped to INT64_MAX.
        const auto v = exp->get<std::uint64_t>();
        expSeconds = v > std::uint64_t(INT64_MAX) ? INT64_MAX : qint64(v);
    } else {
        expSeconds = exp->get<qint64>();
    }
    JwtClaims claims;
    if (const auto login = payload.find("login"); login != payload.end()) {
        if (!login->is_string())
            return std::nullopt;
        claims.login = login->get<QString>();
    }
    // A missing login ends here as well as an empty one.
    if (claims.login.isEmpty())
        return std::nullopt;

    if (const auto manager = payload.find("isServiceManager"); manager != payload.end()) {
        if (!manager->is_boolean())
            return std::nullopt;
        claims.isServiceManager = manager->get<bool>();
    }
    if (const auto type = payload.find("userType"); type != payload.end()) {
        if (!type->is_string())
            return std::nullopt;
        claims.userType = appUserTypeFromName(type->get<QString>());
    }
    // Unlike the fields above, a sub that is not a number or is out of range does not refuse the
    // payload: claims.sub stays empty. Nothing is clamped, since a clamped id would name another
    // user.
    if (const auto sub = payload.find("sub"); sub != payload.end() && sub->is_number()) {
        if (sub->is_number_float()) {
            const double v = sub->get<double>();
            if (std::isfinite(v) && std::fabs(v) < 9.0e18)
                claims.sub = qint64(std::trunc(v));
        } else if (sub->is_number_unsigned()) {
            const auto v = sub->get<std::uint64_t>();
            if (v <= std::uint64_t(INT64_MAX))
                claims.sub = qint64(v);
        } else {
            claims.sub = sub->get<qint64>();
        }
    }
    return std::make_pair(std::move(claims), expSeconds);
}

} // namespace jwt_payload_codec
