/*
 * Issues signed tokens and checks them, remembering the ones already checked. Issuing encodes the
 * claims, signs header and payload joined by a dot, and appends the signature as the third part.
 * Checking looks the exact bytes up in a shard first; only a miss goes on to the signature and
 * payload, and the result is stored with its expiry. The methods are const yet change that store,
 * so each shard has its own mutex, and copies of the service share one store through the shared
 * pointer.
 */
#include "server/auth/jwt_service.h"

#include "core/utils/crypto_utils.h"
#include "server/auth/jwt_payload_codec.h"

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

// Transparent, together with std::equal_to<>, so that find takes a string_view and a hit builds no
// std::string.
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
    const QByteArray payload = jwt_payload_codec::encode(userId, login, userType, isServiceManager, issuedAt,
                                                         issuedAt + kAccessTokenLifetimeSeconds);
    QByteArray input = encodedHeader() + '.' + crypto::base64UrlEncode(payload);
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
    // Equal bytes give an equal hash and so the same shard: hash 35 goes to shard 35 % 16 = 3.
    VerifiedTokens::Shard &shard = _verified->shards[hash % VerifiedTokens::kShards];
    {
        std::shared_lock lock(shard.mutex);
        if (const auto it = shard.tokens.find(text); it != shard.tokens.end()) {
            // A token issued at 1000 expires at 2800 and is refused from second 2800 itself.
            if (it->second.expires <= now)
                return std::nullopt;
            // Copied while the shared lock is held, as another thread may clear the shard right
            // after.
            return it->second.claims;
        }
    }
    // No lock is held here, so two threads may check one new token together; the later try_emplace
    // then changes nothing.
    auto verified = verifySignedClaims(token);
    if (!verified)
        return std::nullopt;
    {
        std::unique_lock lock(shard.mutex);
        if (shard.tokens.size() >= VerifiedTokens::kPerShard)
            shard.tokens.clear();
        // Stored even if expired, so that a repeat is refused without another HMAC; a token with a
        // bad signature or payload is not stored.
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

    // Computed over the received text of the first two parts, before anything is decoded. The
    // header is not read: whatever algorithm it names, the HMAC-SHA256 must match.
    const QByteArray expected = signature(token.left(second));
    if (!crypto::constantTimeEquals(expected, token.mid(second + 1)))
        return std::nullopt;

    QByteArray payloadBytes;
    // For aa.bbb.cc the dots are at 2 and 6, so this takes 3 bytes from index 3.
    if (!crypto::base64UrlDecode(token.mid(first + 1, second - first - 1), payloadBytes))
        return std::nullopt;

    return jwt_payload_codec::decode(payloadBytes);
}
