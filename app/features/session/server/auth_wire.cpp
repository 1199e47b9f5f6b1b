/*
 * Puts the JSON of the session and user code into holders, choosing the service manager for tokens
 * when the user pointer is null; only the /auth/me answer adds a false "isServiceManager" to a
 * stored user.
 */
#include "features/session/server/auth_wire.h"
#include "shared/data/json.h"

#include "features/session/data/session_wire.h"
#include "features/users/data/users_wire.h"

namespace auth_wire {

JsonHolder storedUserMeAnswer(const AppUserRecord &user)
{
    return authMeAnswer(withServiceManagerFlag(appUserRecordToJson(user), false));
}

JsonHolder serviceManagerMeAnswer()
{
    return authMeAnswer(serviceManagerUserJson());
}

JsonHolder tokensAnswer(const QString &accessToken, qint64 expiresIn, const AppUserRecord *user)
{
    return tokenAnswer(accessToken, expiresIn, user ? appUserRecordToJson(*user) : serviceManagerUserJson());
}

} // namespace auth_wire
