#include "server/routes/server_wire.h"

#include "core/utils/app_error.h"

#include <algorithm>

namespace server_wire {

namespace {

Json sortedIds(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

AppError typeFailure(const char *key, const char *expected)
{
    return AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается %1").arg(QLatin1String(expected)));
}

QList<qint64> strictIdList(const Json &body, const char *key)
{
    QList<qint64> ids;
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return ids;
    if (!it->is_array())
        throw typeFailure(key, "список целых чисел");
    for (const Json &v : *it) {
        if (!v.is_number_integer())
            throw typeFailure(key, "целое число");
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            throw typeFailure(key, "целое число");
        ids.append(v.get<qint64>());
    }
    return ids;
}

} // namespace

Json userToJson(const AppUserRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["login"] = record.login;
    j["userType"] = appUserTypeName(record.userType);
    j["administrationIds"] = sortedIds(record.administrationIds);
    j["summaryReportIds"] = sortedIds(record.summaryReportIds);
    j["hasPassword"] = record.hasPassword;
    return j;
}

Json serviceManagerUserJson()
{
    Json j = Json::object();
    j["login"] = "manager";
    j["userType"] = "supervisor";
    j["isServiceManager"] = true;
    return j;
}

AppUserDraft draftFromJson(const Json &body, std::optional<qint64> id)
{
    AppUserDraft d;
    d.id = id;
    d.login = json::strictString(body, "login");
    d.userType = appUserTypeFromName(json::strictString(body, "userType", QStringLiteral("user")));
    d.administrationIds = strictIdList(body, "administrationIds");
    d.summaryReportIds = strictIdList(body, "summaryReportIds");
    d.newPassword = json::strictOptString(body, "newPassword");
    d.clearPassword = json::strictBool(body, "clearPassword");
    return d;
}

Json sessionToJson(const AppRuntimeConfig &config)
{
    Json j = Json::object();
    j["year"] = config.year;
    j["activeDatabasePath"] = config.activeDatabasePath ? Json(*config.activeDatabasePath) : Json(nullptr);
    j["activeSubReportId"] = config.activeSubReportId ? Json(*config.activeSubReportId) : Json(nullptr);
    Json dbs = Json::array();
    for (const DatabaseStorageEntry &e : config.databases)
        dbs.push_back(e.toJson());
    j["databases"] = dbs;
    j["serverClient"] = config.serverClient.toJson();
    return j;
}

} // namespace server_wire
