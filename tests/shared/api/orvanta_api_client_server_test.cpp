// The API client against the program's own server on 127.0.0.1.

#include "shared/api/orvanta_api_client.h"
#include "shared/data/json.h"

#include "features/users/data/users_wire.h"
#include "features/session/data/session_wire.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/database/sqlite_local_database_factory.h"

#include <atomic>
#include <future>
#include <vector>

namespace {

class ApiClientRealServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(clientRoot.isValid());
        anna = server.addUser("anna", "pw-anna");
    }

    std::unique_ptr<OrvantaApiClient> makeClient(const QString &root)
    {
        return std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()), root);
    }

    HttpTestServer server;
    QTemporaryDir clientRoot;
    AppUserRecord anna;
};

} // namespace

TEST_F(ApiClientRealServerTest, LoginSessionAndPreferences)
{
    auto client = makeClient(clientRoot.path());
    const Json answer = client->login(" ANNA ", "pw-anna");
    EXPECT_EQ(appUserRecordFromJson(answer["user"]).login, "anna");
    EXPECT_TRUE(QFile::exists(QDir(clientRoot.path()).filePath("orvanta.access_token.json")));

    const Json me = client->authMe();
    EXPECT_EQ(me["user"]["isServiceManager"], false);
    EXPECT_EQ(appUserRecordFromJson(me["user"]).id, anna.id);

    AppRuntimeConfig own;
    own.year = 1999;
    own.serverClient.url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const AppRuntimeConfig working = sessionFromJson(client->session(), own);
    EXPECT_EQ(working.year, 2025);
    EXPECT_FALSE(working.databases.isEmpty());
    EXPECT_EQ(working.serverClient.url, own.serverClient.url);
    // Plain users move only to years whose databases exist.
    QDir().mkpath(server.appRoot() + QStringLiteral("/database/2024"));
    SqliteLocalDatabaseFactory(server.appRoot() + QStringLiteral("/database/2024/main.db")).open()->close();
    EXPECT_EQ(sessionFromJson(client->patchSession(Json{{"year", 2024}}), own).year, 2024);
}

TEST_F(ApiClientRealServerTest, WrongPasswordAndMissingToken)
{
    auto client = makeClient(clientRoot.path());
    int unauthorized = 0;
    client->setUnauthorizedCallback([&] { ++unauthorized; });
    try {
        client->login("anna", "wrong");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.responseBody(), Json({{"error", "Invalid credentials"}}));
    }
    // No token and no refresh cookie: the refresh is refused, the caller
    // gets its own 401.
    try {
        client->session();
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.responseBody(), Json({{"error", "Требуется Authorization: Bearer"}}));
    }
    EXPECT_EQ(unauthorized, 1);
}

TEST_F(ApiClientRealServerTest, RefreshRotatesCookieAcrossRestarts)
{
    {
        auto first = makeClient(clientRoot.path());
        first->login("anna", "pw-anna");
    }
    // A restarted program takes the stored token, then renews it with the
    // refresh cookie from the jar.
    auto restarted = makeClient(clientRoot.path());
    ASSERT_TRUE(restarted->restoreAccessTokenFromStorage());
    EXPECT_TRUE(restarted->refreshAccessToken());
    EXPECT_EQ(restarted->authMe()["user"]["login"], "anna");

    // A token the server no longer accepts is renewed on the fly and the
    // request sent again.
    restarted->setAccessToken(QStringLiteral("not.a.token"));
    EXPECT_EQ(restarted->session()["year"], 2025);
    EXPECT_NE(*restarted->accessToken(), QStringLiteral("not.a.token"));

    restarted->logout();
    EXPECT_FALSE(restarted->refreshAccessToken());
}

TEST_F(ApiClientRealServerTest, ConcurrentRefusalsWithoutRefreshCookie)
{
    auto client = makeClient(QString());
    client->setAccessToken(QStringLiteral("bad.token.value"));
    std::atomic<int> unauthorized{0};
    client->setUnauthorizedCallback([&] { ++unauthorized; });
    auto call = [&]() -> int {
        try {
            client->session();
            return 200;
        } catch (const HttpClientError &e) {
            return e.statusCode();
        }
    };
    std::vector<std::future<int>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(std::async(std::launch::async, call));
    for (auto &f : calls)
        EXPECT_EQ(f.get(), 401);
    EXPECT_EQ(unauthorized.load(), 3);
    EXPECT_FALSE(client->accessToken().has_value());
}

TEST_F(ApiClientRealServerTest, ServiceManagerLogin)
{
    auto client = makeClient(clientRoot.path());
    const Json answer = client->login("Manager", "manager-secret");
    EXPECT_EQ(answer["user"], Json({{"login", "manager"}, {"userType", "supervisor"}, {"isServiceManager", true}}));
    EXPECT_EQ(client->authMe()["user"]["isServiceManager"], true);
}
