/*
 * Reads a server auth answer in two steps, picking out the user object and turning it into a
 * session, with a state error when no usable id is there.
 */
#include "features/app_user_session/data/app_user_session_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

AppUserSession appUserSessionFromAuthUser(const Json &user)
{
    if (!user.is_object())
        throw AppError::state(QStringLiteral("auth user id missing"));
    // Tested before the id, so a service manager's answer needs none.
    if (json::readBool(user, "isServiceManager"))
        return AppUserSession::serviceManager();
    const Json *id = json::member(user, "id");
    if (!id || !id->is_number_integer())
        throw AppError::state(QStringLiteral("auth user id missing"));
    const QString type = json::readString(user, "userType");
    return AppUserSession(id->get<qint64>(), json::readString(user, "login"), appUserTypeFromName(type),
                          json::readIntList(user, "administrationIds"), json::readIntList(user, "summaryReportIds"));
}

const Json &authAnswerUser(const Json &answer)
{
    // Static because a reference to it is returned; appUserSessionFromAuthUser then rejects it for
    // its absent id.
    static const Json empty = Json::object();
    const Json *user = json::member(answer, "user");
    return user ? *user : empty;
}
