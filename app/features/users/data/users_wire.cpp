/*
 * Turns users and their edit drafts into JSON and back, and names the /app-users paths. Writers
 * and readers come in pairs that must keep the same keys: a record written by appUserRecordToJson
 * is what appUserRecordFromJson reads, alone under "user" or in a list under "users". The answer
 * functions only wrap or unwrap these records. A key renamed on one side breaks the other.
 */
#include "features/users/data/users_wire.h"
#include "shared/data/json.h"
#include "core/utils/app_error.h"

using namespace json;

// id, login and userType are read as required; hasPassword falls back to false. The record tells
// only whether a password exists, never the password itself.
AppUserRecord appUserRecordFromJson(const Json &json)
{
    AppUserRecord r;
    r.id = requiredInt(json, "id");
    r.login = requiredString(json, "login");
    r.userType = appUserTypeFromName(requiredString(json, "userType"));
    r.administrationIds = sortedSet(strictIntList(json, "administrationIds"));
    r.summaryReportIds = sortedSet(strictIntList(json, "summaryReportIds"));
    r.hasPassword = strictBool(json, "hasPassword", false);
    return r;
}

Json appUserRecordToJson(const AppUserRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["login"] = record.login;
    j["userType"] = appUserTypeName(record.userType);
    j["administrationIds"] = intListJson(sortedSet(record.administrationIds));
    j["summaryReportIds"] = intListJson(sortedSet(record.summaryReportIds));
    j["hasPassword"] = record.hasPassword;
    return j;
}

QList<AppUserRecord> appUserRecordsFromJsonList(const Json &list)
{
    return objectList<AppUserRecord>(list, "users", appUserRecordFromJson);
}

// Writes the two password keys only when they ask for something. A draft with login " anna " and
// no password change gives "anna", the type and the two id lists, and neither newPassword nor
// clearPassword.
Json appUserDraftToJson(const AppUserDraft &draft)
{
    Json j = Json::object();
    j["login"] = draft.login.trimmed();
    j["userType"] = appUserTypeName(draft.userType);
    j["administrationIds"] = intListJson(sortedSet(draft.administrationIds));
    j["summaryReportIds"] = intListJson(sortedSet(draft.summaryReportIds));
    // An empty new password is left out, just like one that is not set.
    if (draft.newPassword && !draft.newPassword->isEmpty())
        j["newPassword"] = *draft.newPassword;
    if (draft.clearPassword)
        j["clearPassword"] = true;
    return j;
}

// The login is taken as it came: trimming and the checks for blank or reserved names are in
// UsersRepository::saveableLogin. An absent type is read with "user" as the fallback.
AppUserDraft appUserDraftFromJson(const Json &json, std::optional<qint64> id)
{
    AppUserDraft d;
    d.id = id;
    d.login = strictString(json, "login");
    d.userType = appUserTypeFromName(strictString(json, "userType", QStringLiteral("user")));
    d.administrationIds = strictIntList(json, "administrationIds");
    d.summaryReportIds = strictIntList(json, "summaryReportIds");
    d.newPassword = strictOptString(json, "newPassword");
    d.clearPassword = strictBool(json, "clearPassword", false);
    return d;
}

JsonHolder usersAnyAnswerJson(bool hasAny)
{
    Json body = Json::object();
    body["hasAny"] = hasAny;
    return body;
}

// The type is tested before get<bool>, so {"hasAny": 1} gives false instead of a conversion.
bool usersAnyAnswerFromJson(const Json &answer)
{
    const Json *v = member(answer, "hasAny");
    return v && v->is_boolean() && v->get<bool>();
}

JsonHolder usersListAnswerJson(const QList<AppUserRecord> &users)
{
    Json list = Json::array();
    for (const AppUserRecord &u : users)
        list.push_back(appUserRecordToJson(u));
    Json body = Json::object();
    body["users"] = list;
    return body;
}

QList<AppUserRecord> usersListAnswerFromJson(const Json &answer)
{
    const Json *list = member(answer, "users");
    return list ? appUserRecordsFromJsonList(*list) : QList<AppUserRecord>();
}

JsonHolder userAnswerJson(const AppUserRecord &user)
{
    Json body = Json::object();
    body["user"] = appUserRecordToJson(user);
    return body;
}

std::optional<AppUserRecord> storedUserOfLoginAnswer(const Json &answer)
{
    const Json *user = member(answer, "user");
    if (!user || !user->is_object())
        return std::nullopt;
    // The manager is turned away before the record is read, so its object need not hold the fields
    // a stored user must have.
    const Json *manager = member(*user, "isServiceManager");
    if (manager && manager->is_boolean() && manager->get<bool>())
        return std::nullopt;
    return appUserRecordFromJson(*user);
}

namespace users_wire {

QString anyPath()
{
    return QStringLiteral("/app-users/any");
}

QString listPath()
{
    return QStringLiteral("/app-users");
}

QString userPath(qint64 id)
{
    return QStringLiteral("/app-users/%1").arg(id);
}

// Must stay in step with userPath: for id 7 that gives /app-users/7, which this pattern has to
// match.
QString userRoutePattern()
{
    return QStringLiteral("/app-users/<id>");
}

JsonHolder draftBody(const AppUserDraft &draft)
{
    return appUserDraftToJson(draft);
}

// Only an absent "user" gives the state failure that UsersRepository::save promises; a present one
// goes to appUserRecordFromJson whatever its type.
AppUserRecord savedUserFromAnswer(const Json &answer)
{
    const auto user = answer.find("user");
    if (user == answer.end())
        throw AppError::state(QStringLiteral("User not found after save"));
    return appUserRecordFromJson(*user);
}

} // namespace users_wire
