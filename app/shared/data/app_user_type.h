#pragma once

#include <QString>
#include <optional>

// The kind of an application user; stored and sent as "user" or "supervisor".
enum class AppUserType { user, supervisor };

namespace app_user_type {
QString name(AppUserType type);
// Exactly one of the two words; anything else gives none.
std::optional<AppUserType> fromName(const QString &name);
} // namespace app_user_type
