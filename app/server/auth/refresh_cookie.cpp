/*
 * Writes the Set-Cookie values that store or clear the refresh token, and reads the token back
 * from a Cookie header.
 */
#include "server/auth/refresh_cookie.h"

#include <QStringList>

QString refreshSetCookieHeader(const QString &token)
{
    return QStringLiteral("orvanta_refresh=%1; HttpOnly; Path=/api/v1/auth; Max-Age=15552000; SameSite=Lax").arg(token);
}

QString refreshClearCookieHeader()
{
    // Name and Path must equal those of the setting header, or the browser takes this for another
    // cookie and keeps the old one.
    return QStringLiteral("orvanta_refresh=; HttpOnly; Path=/api/v1/auth; Max-Age=0; SameSite=Lax");
}

std::optional<QString> readRefreshCookie(const std::string &cookieHeader)
{
    if (cookieHeader.empty())
        return std::nullopt;
    static const QString prefix = QStringLiteral("orvanta_refresh=");
    const QStringList pieces = QString::fromUtf8(cookieHeader.data(), qsizetype(cookieHeader.size())).split(u';');
    for (const QString &raw : pieces) {
        // Browsers put a space after each semicolon, which would defeat the prefix test.
        const QString piece = raw.trimmed();
        if (piece.startsWith(prefix))
            return piece.mid(prefix.size());
    }
    return std::nullopt;
}
