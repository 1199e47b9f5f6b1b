#pragma once

#include <QString>
#include <optional>
#include <string>

// The HttpOnly cookie that carries the refresh token on the paths of the
// authentication routes only.
inline constexpr char kRefreshCookieName[] = "orvanta_refresh";
inline constexpr qint64 kRefreshTokenLifetimeSeconds = 15552000; // 180 days

QString refreshSetCookieHeader(const QString &token);
QString refreshClearCookieHeader();

// The value of the first "orvanta_refresh=" piece of a Cookie header
// (possibly empty), or none.
std::optional<QString> readRefreshCookie(const std::string &cookieHeader);
