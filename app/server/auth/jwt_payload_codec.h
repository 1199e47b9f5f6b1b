#pragma once

#include "server/auth/jwt_claims.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// The payload of an access token: a compact JSON object of "sub" (absent
// for the service manager), "login", "userType", "isServiceManager", "iat"
// and "exp", in that order.
namespace jwt_payload_codec {

QByteArray encode(std::optional<qint64> userId, const QString &login, AppUserType userType, bool isServiceManager,
                  qint64 issuedAt, qint64 expiresAt);
// The claims and the expiry (seconds) of a payload; none for anything but
// an object with a numeric "exp" and a non-empty text "login", or for a
// "login", "isServiceManager" or "userType" of another type.
std::optional<std::pair<JwtClaims, qint64>> decode(const QByteArray &payloadBytes);

} // namespace jwt_payload_codec
