#include "support/http_test_harness.h"

#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString defaultRoot(const HttpTestServer &server)
{
    return normalizeDatabaseStorageRoot(defaultDatabaseStoragePath(server.appRoot()), server.appRoot());
}

std::string sessionJson(int year, const QString &root, const char *subReport, const QString &storages)
{
    return QStringLiteral(R"({"year":%1,"activeDatabasePath":"%2","activeSubReportId":%3,"databases":[%4],)"
                          R"("serverClient":{}})")
        .arg(year)
        .arg(root, QLatin1String(subReport), storages)
        .toStdString();
}

QString storageJson(const QString &root)
{
    return QStringLiteral(R"({"title":"Основная база","path":"%1"})").arg(root);
}

} // namespace

TEST(SessionRouterTest, UserSessionDefaultsPatchesAndValidation)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const QString root = defaultRoot(server);
    const QString storages = storageJson(root);
    const QString other = QDir::cleanPath(server.appRoot() + QStringLiteral("/elsewhere"));

    runHttpCases(server, {
        {"first read: the global settings", "GET", "/api/v1/session", user, "", 200,
         sessionJson(2025, root, "null", storages)},
        {"year a text", "PATCH", "/api/v1/session", user, R"({"year":"2024"})", 400,
         R"({"error":"year must be integer"})"},
        {"year null", "PATCH", "/api/v1/session", user, R"({"year":null})", 400,
         R"({"error":"year must be integer"})"},
        {"blank storage", "PATCH", "/api/v1/session", user, R"({"activeDatabasePath":"   "})", 400,
         R"({"error":"activeDatabasePath must be string or null"})"},
        {"report level a text", "PATCH", "/api/v1/session", user, R"({"activeSubReportId":"3"})", 400,
         R"({"error":"activeSubReportId must be integer or null"})"},
        {"fractional year cut", "PATCH", "/api/v1/session", user, R"({"year":2024.9,"activeSubReportId":3})", 200,
         sessionJson(2024, root, "3", storages)},
        {"kept by the next read", "GET", "/api/v1/session", user, "", 200, sessionJson(2024, root, "3", storages)},
        {"back to the annual report", "PATCH", "/api/v1/session", user, R"({"activeSubReportId":null})", 200,
         sessionJson(2024, root, "null", storages)},
        {"a storage that is not configured", "PATCH", "/api/v1/session", user,
         R"({"activeDatabasePath":"elsewhere/./"})", 200, sessionJson(2024, other, "null", storages)},
        {"storage null: the active storage", "PATCH", "/api/v1/session", user, R"({"activeDatabasePath":null})",
         200, sessionJson(2024, root, "null", storages)},
        {"empty patch", "PATCH", "/api/v1/session", user, "{}", 200, sessionJson(2024, root, "null", storages)},
    });

    const SqlRows rows = server.context().databases().main->rawQuery(
        QStringLiteral("SELECT year, active_database_path FROM user_sessions"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toInt(u"year"), 2024);
    // Requests on year 2024 created its directory and databases.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/2024/main.db")).isFile());
}

TEST(SessionRouterTest, PatchClosesTheCallersPairs)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    ASSERT_EQ(server.request("GET", "/api/v1/session", user).status, 200);
    ASSERT_EQ(server.context().databasePool().keys().size(), 1u);
    // The PATCH itself holds a pair while it runs; the pair goes when it ends.
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", user, "{}").status, 200);
    EXPECT_TRUE(server.context().databasePool().keys().empty());
}

TEST(SessionRouterTest, ManagerSessionIsTheSettingsFile)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    const auto r = server.request("PATCH", "/api/v1/session", mgr, R"({"year":2030,"activeSubReportId":4})");
    ASSERT_EQ(r.status, 200) << r.body;
    const AppRuntimeConfig file = loadOrCreateAppRuntimeConfig(server.appRoot());
    EXPECT_EQ(file.year, 2030);
    EXPECT_EQ(file.activeSubReportId, 4);
    EXPECT_EQ(file.activeDatabasePath, defaultRoot(server));
    EXPECT_EQ(server.context().configHolder().current().year, 2030);

    // Users without a row take their first values from the new global settings.
    server.addUser(QStringLiteral("late"), QStringLiteral("pw"));
    const auto late = HttpTestServer::bearer(server.login(QStringLiteral("late"), QStringLiteral("pw")));
    EXPECT_EQ(server.request("GET", "/api/v1/session", late).json()["year"], 2030);
}

TEST(SessionRouterTest, ElevenCallersEvictTheOldestPair)
{
    HttpTestServer server;
    std::vector<httplib::Headers> callers;
    qint64 firstId = 0;
    for (int i = 0; i < 11; ++i) {
        const QString login = QStringLiteral("user%1").arg(i);
        const qint64 id = server.addUser(login, QStringLiteral("pw")).id;
        if (i == 0)
            firstId = id;
        callers.push_back(HttpTestServer::bearer(server.login(login, QStringLiteral("pw"))));
    }
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(server.request("GET", "/api/v1/session", callers[i]).status, 200);
    const auto keys = server.context().databasePool().keys();
    ASSERT_EQ(keys.size(), 10u);
    for (const std::string &k : keys)
        EXPECT_NE(k.substr(0, k.find('|')), "u" + std::to_string(firstId)) << "the first caller's pair is gone";
}
