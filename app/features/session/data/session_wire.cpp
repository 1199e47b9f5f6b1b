/*
 * Turns the working session, the list of years and the authentication answers into JSON, and reads
 * sessions, years and login bodies back. No state is kept between calls. A user object, built by
 * serviceManagerUserJson or flagged by withServiceManagerFlag, becomes the "user" of authMeAnswer
 * or tokenAnswer. Writing and reading a session are not mirror images: sessionToJson sends the
 * client section, while sessionFromJson keeps the one of the base settings.
 */
#include "features/session/data/session_wire.h"
#include "shared/data/json.h"

#include <QList>

using namespace json;

Json sessionToJson(const AppRuntimeConfig &config)
{
    Json j = Json::object();
    j["year"] = config.year;
    j["activeDatabasePath"] = optionalJson(config.activeDatabasePath);
    j["activeSubReportId"] = optionalJson(config.activeSubReportId);
    Json storages = Json::array();
    for (const DatabaseStorageEntry &e : config.databases) {
        Json s = Json::object();
        s["title"] = e.title;
        s["path"] = e.path;
        storages.push_back(std::move(s));
    }
    j["databases"] = std::move(storages);
    j["serverClient"] = config.serverClient.toJson();
    return j;
}

AppRuntimeConfig sessionFromJson(const Json &answer, const AppRuntimeConfig &base)
{
    // Entries are judged one by one, so a malformed storage is dropped without costing the usable
    // ones, which keep their order.
    QList<DatabaseStorageEntry> storages;
    if (const Json *list = strictList(answer, "databases")) {
        for (const Json &e : *list) {
            if (!e.is_object())
                continue;
            const DatabaseStorageEntry entry = DatabaseStorageEntry::fromJson(e);
            if (entry.isValid())
                storages.append(entry);
        }
    }

    AppRuntimeConfig c;
    c.databases = storages.isEmpty() ? base.databases : storages;
    c.year = int(strictInt(answer, "year", base.year));
    // Presence is tested apart from the value: a key that is found counts even when it reads as
    // empty, and only a key that is not found keeps the base value.
    c.activeDatabasePath = member(answer, "activeDatabasePath") ? strictOptString(answer, "activeDatabasePath")
                                                                : base.activeDatabasePath;
    c.activeSubReportId = member(answer, "activeSubReportId") ? strictOptInt(answer, "activeSubReportId")
                                                              : base.activeSubReportId;
    c.logs = base.logs;
    c.controlAi = base.controlAi;
    c.server = base.server;
    c.serverClient = base.serverClient;
    c.updateKey = base.updateKey;
    c.adminModePassword = base.adminModePassword;
    return c;
}

Json serviceManagerUserJson()
{
    Json j = Json::object();
    j["login"] = "manager";
    j["userType"] = "supervisor";
    j["isServiceManager"] = true;
    return j;
}

JsonHolder sessionYearsToJson(const QList<int> &years)
{
    Json list = Json::array();
    for (int year : years)
        list.push_back(year);
    return Json{{"years", list}};
}

QList<int> sessionYearsFromJson(const Json &json)
{
    QList<int> years;
    if (!json.is_object() || !json.contains("years") || !json.at("years").is_array())
        return years;
    // Anything but an integer is passed over: [2023, "2024", 2025] gives 2023 and 2025.
    for (const Json &year : json.at("years"))
        if (year.is_number_integer())
            years.append(year.get<int>());
    return years;
}

Json authMeAnswer(const Json &user)
{
    Json body = Json::object();
    body["user"] = user;
    return body;
}

Json withServiceManagerFlag(Json user, bool isServiceManager)
{
    // The user came by value, so the caller's object stays as it was; a flag already present is
    // overwritten.
    user["isServiceManager"] = isServiceManager;
    return user;
}

Json tokenAnswer(const QString &accessToken, qint64 expiresIn, const Json &user)
{
    Json body = Json::object();
    body["accessToken"] = accessToken;
    body["expiresIn"] = expiresIn;
    body["user"] = user;
    return body;
}

JsonHolder refusalAnswer(const QString &text)
{
    Json body = Json::object();
    body["error"] = text;
    return body;
}

LoginRequest loginRequestFromBody(const Json &body)
{
    LoginRequest r;
    // Only the login is trimmed, since spaces may belong to a password: " user1 " with " x " gives
    // "user1" and " x ".
    r.login = json::strictString(body, "login").trimmed();
    r.password = json::strictString(body, "password");
    return r;
}

namespace session_wire {

JsonHolder sessionAnswer(const AppRuntimeConfig &config)
{
    return sessionToJson(config);
}

} // namespace session_wire
