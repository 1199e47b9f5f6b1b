#include "server/auth/jwt_service.h"
#include "shared/data/json.h"

#include "core/utils/crypto_utils.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The header is fixed, so its encoded form is too.
const QByteArray &encodedHeader()
{
    static const QByteArray header = crypto::base64UrlEncode(QByteArrayLiteral("{\"alg\":\"HS256\",\"typ\":\"JWT\"}"));
    return header;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace

// Split in shards by the token's hash, so that the request threads reading
// it do not all meet on one lock.
struct JwtService::VerifiedTokens {
    static constexpr size_t kShards = 16;
    // Past this many tokens a shard starts again empty: tokens live half an
    // hour, and a full shard is mostly expired ones.
    static constexpr size_t kPerShard = 1024;
    struct Entry {
        JwtClaims claims;
        qint64 expires = 0;
    };
    struct Shard {
        std::shared_mutex mutex;
        std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> tokens;
    };
    std::array<Shard, kShards> shards;
};

JwtService::JwtService(const QString &secret)
    : _secret(secret.toUtf8()), _verified(std::make_shared<VerifiedTokens>())
{
}

QByteArray JwtService::signature(const QByteArray &signingInput) const
{
    return crypto::base64UrlEncode(crypto::hmacSha256(_secret, signingInput));
}

QString JwtService::issueAccessToken(std::optional<qint64> userId, const QString &login, AppUserType userType,
                                     bool isServiceManager) const
{
    return issueAccessTokenAt(userId, login, userType, isServiceManager, nowSeconds());
}

QString JwtService::issueAccessTokenAt(std::optional<qint64> userId, const QString &login, AppUserType userType,
                                       bool isServiceManager, qint64 issuedAt) const
{
    Json payload = Json::object();
    if (userId)
        payload["sub"] = *userId;
    payload["login"] = login;
    payload["userType"] = appUserTypeName(userType);
    payload["isServiceManager"] = isServiceManager;
    payload["iat"] = issuedAt;
    payload["exp"] = issuedAt + kAccessTokenLifetimeSeconds;
    QByteArray input = encodedHeader() + '.' + crypto::base64UrlEncode(json::dumpCompact(payload));
    const QByteArray sig = signature(input);
    input += '.';
    input += sig;
    return QString::fromLatin1(input);
}

std::optional<JwtClaims> JwtService::verifyAccessToken(const QString &token) const
{
    return verifyAccessToken(token.toUtf8(), nowSeconds());
}

std::optional<JwtClaims> JwtService::verifyAccessToken(const QByteArray &token, qint64 now) const
{
    const std::string_view text(token.constData(), size_t(token.size()));
    const size_t hash = TextHash{}(text);
    VerifiedTokens::Shard &shard = _verified->shards[hash % VerifiedTokens::kShards];
    {
        std::shared_lock lock(shard.mutex);
        if (const auto it = shard.tokens.find(text); it != shard.tokens.end()) {
            if (it->second.expires <= now)
                return std::nullopt;
            return it->second.claims;
        }
    }
    auto verified = verifySignedClaims(token);
    if (!verified)
        return std::nullopt;
    {
        std::unique_lock lock(shard.mutex);
        if (shard.tokens.size() >= VerifiedTokens::kPerShard)
            shard.tokens.clear();
        shard.tokens.try_emplace(std::string(text), VerifiedTokens::Entry{verified->first, verified->second});
    }
    if (verified->second <= now)
        return std::nullopt;
    return std::move(verified->first);
}

std::optional<std::pair<JwtClaims, qint64>> JwtService::verifySignedClaims(const QByteArray &token) const
{
    const qsizetype first = token.indexOf('.');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = token.indexOf('.', first + 1);
    if (second < 0 || token.indexOf('.', second + 1) >= 0)
        return std::nullopt;

    const QByteArray expected = signature(token.left(second));
    if (!crypto::constantTimeEquals(expected, token.mid(second + 1)))
        return std::nullopt;

    QByteArray payloadBytes;
    if (!crypto::base64UrlDecode(token.mid(first + 1, second - first - 1), payloadBytes))
        return std::nullopt;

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
        const double v = std::trunc(exp->get<double>());
        if (!std::isfinite(v))
            return std::nullopt;
        // Converting a real beyond the range of qint64 is undefined; an
        // expiry that far away is clamped, one that far back has passed.
        expSeconds = v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : qint64(v);
    } else if (exp->is_number_unsigned()) {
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
