#include "shared/data/app_user_type.h"

namespace app_user_type {

QString name(AppUserType type)
{
    return type == AppUserType::supervisor ? QStringLiteral("supervisor") : QStringLiteral("user");
}

std::optional<AppUserType> fromName(const QString &n)
{
    if (n == QLatin1String("user"))
        return AppUserType::user;
    if (n == QLatin1String("supervisor"))
        return AppUserType::supervisor;
    return std::nullopt;
}

} // namespace app_user_type
