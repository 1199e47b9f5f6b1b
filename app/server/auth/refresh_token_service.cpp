/*
 * Keeps refresh tokens in the database and tells who holds a live one. Issuing stores the hash and
 * returns the plain text, and lookups hash the text they are given, so the table alone does not
 * yield a usable token. Revoking sets a flag on the row, which validateAt tests before the expiry.
 * Validation itself changes nothing: using a token up takes a separate call of revoke.
 */
#include "server/auth/refresh_token_service.h"

#include "server/auth/opaque_token.h"
#include "server/auth/refresh_cookie.h"
#include "server/http/json_http.h"
#include "server/server_time.h"

#include "core/utils/app_error.h"

QString RefreshTokenService::issue(bool isServiceManager, std::optional<qint64> userId) const
{
    return issueAt(isServiceManager, userId, QDateTime::currentDateTimeUtc());
}

QString RefreshTokenService::issueAt(bool isServiceManager, std::optional<qint64> userId, const QDateTime &now) const
{
    const QString token = generateOpaqueToken();
    // Both times come from the same now, so a row expires exactly 15552000 seconds after its
    // creation. Without a user the user_id is null.
    _database->rawInsert(
        QStringLiteral("INSERT INTO refresh_tokens (user_id, token_hash, expires_at, revoked, created_at, "
                       "is_service_manager) VALUES (?, ?, ?, 0, ?, ?)"),
        {userId ? QVariant(*userId) : QVariant(), hashOpaqueToken(token),
         isoUtc(now.addSecs(kRefreshTokenLifetimeSeconds)), isoUtc(now), isServiceManager ? 1 : 0});
    return token;
}

std::optional<RefreshTokenService::Holder> RefreshTokenService::validate(const QString &token) const
{
    return validateAt(token, QDateTime::currentDateTimeUtc());
}

std::optional<RefreshTokenService::Holder> RefreshTokenService::validateAt(const QString &token,
                                                                           const QDateTime &now) const
{
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT user_id, expires_at, revoked, is_service_manager FROM refresh_tokens "
                       "WHERE token_hash = ? LIMIT 1"),
        {hashOpaqueToken(token)});
    if (rows.isEmpty())
        return std::nullopt;
    const SqlRow &row = rows.first();
    if (row.toInt(u"revoked") != 0)
        return std::nullopt;
    const QString expiresText = row.toString(u"expires_at");
    const auto expires = parseIsoUtc(expiresText);
    // A stored date that cannot be read throws instead of passing for an expired token, so damaged
    // data does not look like an ordinary refusal.
    if (!expires)
        throw formatFailure(QStringLiteral("Invalid date format: %1").arg(expiresText));
    // A token is dead from the very moment of its expiry, not just after it.
    if (!(*expires > now))
        return std::nullopt;
    Holder h;
    h.isServiceManager = row.toInt(u"is_service_manager") != 0;
    h.userId = row.toOptInt(u"user_id");
    return h;
}

bool RefreshTokenService::revoke(const QString &token) const
{
    // The condition on revoked makes the update count tell who was first: the call that flips the
    // flag gets 1, a later one or an unknown token gets 0.
    return _database->rawUpdate(
               QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ? AND revoked = 0"),
               {hashOpaqueToken(token)})
           > 0;
}

void RefreshTokenService::revokeAllForServiceManager() const
{
    _database->rawUpdate(QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE is_service_manager = 1"));
}

void RefreshTokenService::revokeAllForUserId(qint64 userId) const
{
    _database->rawUpdate(
        QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ? AND revoked = 0"), {userId});
}

bool RefreshTokenService::revokeServiceManagerIfSecretChanged(const QString &storedManagerPassword) const
{
    // The prefix keeps this digest apart from the hash of a token with the same text.
    const QString digest = hashOpaqueToken(QStringLiteral("managerPassword:") + storedManagerPassword);
    // One transaction, so that the new digest is not stored without the revocation; otherwise the
    // next start would find a matching digest and leave old tokens live.
    return _database->transaction([&](LocalDatabase &tx) {
        tx.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS server_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
        const SqlRows rows = tx.rawQuery(
            QStringLiteral("SELECT value FROM server_state WHERE key = 'manager_password_digest'"));
        // An unchanged password leaves the tokens alone, so a plain restart logs nobody out.
        if (!rows.isEmpty() && rows.first().toString(u"value") == digest)
            return false;
        tx.rawUpdate(QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE is_service_manager = 1 AND revoked = 0"));
        tx.rawInsert(QStringLiteral("INSERT OR REPLACE INTO server_state (key, value) VALUES "
                                    "('manager_password_digest', ?)"),
                     {digest});
        // With no digest stored before, the tokens are revoked as well but the result is false;
        // true means that an earlier digest differed.
        return !rows.isEmpty();
    });
}
