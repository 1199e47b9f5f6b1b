#pragma once

#include <QString>

// The two kinds of stored users. Stored and sent as "user" and "supervisor";
// any other text reads as a plain user.
enum class AppUserType { user, supervisor };

inline QString appUserTypeName(AppUserType type)
{
    return type == AppUserType::supervisor ? QStringLiteral("supervisor") : QStringLiteral("user");
}

inline AppUserType appUserTypeFromName(const QString &name)
{
    return name == QLatin1String("supervisor") ? AppUserType::supervisor : AppUserType::user;
}
