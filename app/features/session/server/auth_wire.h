#pragma once

// The answers of the authentication routes that carry a user, in holders:
// a stored user travels as appUserRecordToJson writes it, the service
// manager as serviceManagerUserJson does.

#include "features/users/data/app_user_record.h"
#include "shared/data/json_holder.h"

#include <QString>

namespace auth_wire {
// GET /auth/me of a stored user, and of the service manager.
JsonHolder storedUserMeAnswer(const AppUserRecord &user);
JsonHolder serviceManagerMeAnswer();
// The tokens of a login or a refresh, for a stored user or, without one,
// for the service manager.
JsonHolder tokensAnswer(const QString &accessToken, qint64 expiresIn, const AppUserRecord *user);
} // namespace auth_wire
