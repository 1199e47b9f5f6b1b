#pragma once

#include "server/auth/jwt_claims.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Signs and verifies the 30-minute access tokens: compact JWS with HS256,
// keyed with the UTF-8 bytes of the server's signing secret.
class JwtService {
public:
    static constexpr qint64 kAccessTokenLifetimeSeconds = 1800;

    explicit JwtService(const QString &secret);

    QString issueAccessToken(std::optional<qint64> userId, const QString &login, AppUserType userType,
                             bool isServiceManager) const;
    // The same with an explicit issue time (seconds since the epoch, UTC).
    QString issueAccessTokenAt(std::optional<qint64> userId, const QString &login, AppUserType userType,
                               bool isServiceManager, qint64 issuedAt) const;

    // Never throws: anything malformed, badly signed or expired gives none.
    std::optional<JwtClaims> verifyAccessToken(const QString &token) const;
    std::optional<JwtClaims> verifyAccessToken(const QByteArray &token, qint64 nowSeconds) const;

private:
    struct VerifiedTokens;

    QByteArray signature(const QByteArray &signingInput) const;
    // The token's claims and expiry when its signature and payload hold,
    // whatever the time.
    std::optional<std::pair<JwtClaims, qint64>> verifySignedClaims(const QByteArray &token) const;

    QByteArray _secret;
    // Every protected request verifies its token, and a client sends the same
    // one for up to half an hour: a token verified once is known again by
    // its exact bytes, its expiry still checked each time.
    std::shared_ptr<VerifiedTokens> _verified;
};
