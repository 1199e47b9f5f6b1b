#include "shared/api/session_wire_mapper.h"

#include "shared/api/wire_json.h"

using namespace wire;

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
        storages.push_back(s);
    }
    j["databases"] = storages;
    j["serverClient"] = config.serverClient.toJson();
    return j;
}

AppRuntimeConfig sessionFromJson(const Json &answer, const AppRuntimeConfig &base)
{
    QList<DatabaseStorageEntry> storages;
    if (const Json *list = optionalList(answer, "databases")) {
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
    c.year = int(optionalInt(answer, "year", base.year));
    c.activeDatabasePath = member(answer, "activeDatabasePath") ? optionalStringOrNone(answer, "activeDatabasePath")
                                                                : base.activeDatabasePath;
    c.activeSubReportId = member(answer, "activeSubReportId") ? optionalIntOrNone(answer, "activeSubReportId")
                                                              : base.activeSubReportId;
    c.logs = base.logs;
    c.controlAi = base.controlAi;
    c.server = base.server;
    c.serverClient = base.serverClient;
    c.updateKey = base.updateKey;
    c.adminModePassword = base.adminModePassword;
    return c;
}
