#include "shared/api/orvanta_api_client.h"
#include "shared/data/json.h"

#include "fake_orvanta_server.h"
#include "shared/api/server_connection_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    std::unique_ptr<OrvantaApiClient> makeClient(const QString &appRoot, ApiClientOptions options = {})
    {
        return std::make_unique<OrvantaApiClient>(QString::fromStdString(server.url()), appRoot, options);
    }
    std::unique_ptr<OrvantaApiClient> makeClient() { return makeClient(root.path()); }

    QString tokenFile() const { return QDir(root.path()).filePath("orvanta.access_token.json"); }

    QTemporaryDir root;
    FakeOrvantaServer server;
};

} // namespace

TEST(ApiClientBaseUrl, NormalizesServerUrls)
{
    const struct {
        const char *given;
        const char *expected;
    } cases[] = {
        {"  http://host:17890/  ", "http://host:17890/api/v1"},
        {"http://host:17890", "http://host:17890/api/v1"},
        {"http://host/api/", "http://host/api/v1"},
        {"http://host/api", "http://host/api/v1"},
        {"http://host/api/v1/", "http://host/api/v1"},
        {"http://host/api/v1", "http://host/api/v1"},
        {"http://host//", "http://host//api/v1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrvantaApiClient::normalizeBaseUrl(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.given;
}

TEST_F(ApiClientTest, JsonCallsSendMethodBodyQueryAndContentType)
{
    auto client = makeClient();
    Json answer = client->getJson("/echo", {{"formId", "12"}, {"name", "Ф 30&1"}});
    EXPECT_EQ(answer["method"], "GET");
    EXPECT_EQ(answer["params"]["formId"], "12");
    EXPECT_EQ(answer["params"]["name"], "Ф 30&1");
    EXPECT_EQ(answer["contentType"], "application/json");

    Json body = {{"title", "Форма"}, {"n", 3}};
    answer = client->postJson("/echo", body);
    EXPECT_EQ(answer["method"], "POST");
    EXPECT_EQ(Json::parse(answer["body"].get<std::string>()), body);

    answer = client->putJson("/echo", body, {{"mode", "all"}});
    EXPECT_EQ(answer["method"], "PUT");
    EXPECT_EQ(answer["params"]["mode"], "all");

    answer = client->patchJson("/echo", body);
    EXPECT_EQ(answer["method"], "PATCH");

    client->deleteJson("/echo", Json{{"ids", {1, 2}}}, {{"x", "1"}});
    EXPECT_EQ(server.lastBody(), FakeOrvantaServer::json({{"ids", {1, 2}}}));

    answer = client->postJson("/echo");
    EXPECT_EQ(answer["body"], "");
}

TEST_F(ApiClientTest, AnswersWithoutBodyGiveEmptyObjects)
{
    auto client = makeClient();
    EXPECT_EQ(client->getJson("/no-content"), Json::object());
    EXPECT_EQ(client->postJson("/no-content", Json::object()), Json::object());
    EXPECT_EQ(client->putJson("/no-content", Json::object()), Json::object());
    EXPECT_EQ(client->patchJson("/no-content", Json::object()), Json::object());
}

TEST_F(ApiClientTest, FailureStatusCarriesStatusAndDecodedBodyButNotItsMessage)
{
    auto client = makeClient();
    int lost = 0;
    client->setConnectionLostCallback([&](const HttpClientError &) { ++lost; });
    try {
        client->getJson("/missing");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.type(), HttpClientError::Type::BadResponse);
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.responseBody(), Json({{"error", "Форма не найдена"}}));
        EXPECT_FALSE(e.message().contains(QStringLiteral("Форма не найдена")));
        EXPECT_FALSE(isServerConnectionError(e));
    }
    EXPECT_EQ(lost, 0);
}

TEST_F(ApiClientTest, AnswerThatIsNotAnObjectFails)
{
    auto client = makeClient();
    try {
        client->getJson("/list");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_NE(e.type(), HttpClientError::Type::BadResponse);
        EXPECT_FALSE(isServerConnectionError(e));
    }
}

TEST_F(ApiClientTest, LoginStoresTokenAndRefreshCookieInPrivateFiles)
{
    auto client = makeClient();
    Json answer = client->login("anna", "secret");
    EXPECT_EQ(answer["user"]["login"], "anna");
    ASSERT_TRUE(client->accessToken().has_value());

    EXPECT_EQ(fileMode(tokenFile()), 0600);
    Json stored = Json::parse(readAll(tokenFile()).toStdString());
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.begin().key(), "token");
    EXPECT_EQ(stored["token"], client->accessToken()->toStdString());
    const QDateTime expiry = QDateTime::fromString(QString::fromStdString(stored["expiresAt"]), Qt::ISODateWithMs);
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(expiry)), 1800.0, 5.0);

    const QString jar = client->cookieJarFile();
    EXPECT_TRUE(jar.startsWith(QDir(root.path()).filePath("http_cookies")));
    EXPECT_EQ(fileMode(jar), 0600);
    EXPECT_TRUE(readAll(jar).contains(QByteArray("orvanta_refresh\t") + server.lastRefreshToken().c_str()));

    // The token goes out with later calls; the cookie only to /auth paths.
    EXPECT_EQ(client->authMe()["user"]["id"], 7);
    client->getJson("/echo");
    EXPECT_EQ(server.lastHeader("Authorization"), "Bearer " + client->accessToken()->toStdString());
    EXPECT_EQ(server.lastHeader("Cookie"), "");
}

TEST_F(ApiClientTest, AuthAnswerWithoutExpiresInLastsThirtyMinutes)
{
    server.omitExpiresIn = true;
    auto client = makeClient();
    client->login("anna", "secret");
    FileAccessTokenStorage storage(root.path());
    ASSERT_TRUE(storage.readAccessExpiresAt().has_value());
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(*storage.readAccessExpiresAt())), 1800.0, 5.0);
}

TEST_F(ApiClientTest, WrongPasswordFailsWith401AndNoRefresh)
{
    auto client = makeClient();
    int unauthorized = 0;
    client->setUnauthorizedCallback([&] { ++unauthorized; });
    try {
        client->login("anna", "wrong");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.responseBody()["error"], "Неверный логин или пароль");
    }
    EXPECT_EQ(server.refreshCalls.load(), 0);
    EXPECT_EQ(unauthorized, 0);
    EXPECT_FALSE(client->accessToken().has_value());
}

TEST_F(ApiClientTest, RefusedRequestIsRefreshedAndSentAgainOnce)
{
    auto client = makeClient();
    client->login("anna", "secret");
    const QString first = *client->accessToken();
    const std::string firstRefresh = server.lastRefreshToken();
    server.expireAccessTokens();

    Json answer = client->getJson("/probe", {{"q", "1"}});
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(server.refreshCalls.load(), 1);
    EXPECT_EQ(server.lastCookieHeader(), "orvanta_refresh=" + firstRefresh);
    EXPECT_NE(*client->accessToken(), first);
    EXPECT_EQ(FileAccessTokenStorage(root.path()).readAccessToken(), client->accessToken());
    EXPECT_EQ(server.lastHeader("Authorization"), "Bearer " + client->accessToken()->toStdString());
}

TEST_F(ApiClientTest, ResentRequestIsNotRefreshedAgain)
{
    auto client = makeClient();
    client->login("anna", "secret");
    int unauthorized = 0;
    client->setUnauthorizedCallback([&] { ++unauthorized; });
    try {
        client->getJson("/always-401");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
    EXPECT_EQ(server.refreshCalls.load(), 1);
    EXPECT_EQ(unauthorized, 0);
}

TEST_F(ApiClientTest, ConcurrentRefusalsShareOneSuccessfulRefresh)
{
    auto client = makeClient();
    client->login("anna", "secret");
    server.expireAccessTokens();
    server.refreshDelayMs = 300;
    server.holdProbesUntil(2);

    auto call = [&] { return client->getJson("/probe"); };
    auto a = std::async(std::launch::async, call);
    auto b = std::async(std::launch::async, call);
    EXPECT_EQ(a.get()["ok"], true);
    EXPECT_EQ(b.get()["ok"], true);
    EXPECT_EQ(server.refreshCalls.load(), 1);
    EXPECT_EQ(server.probeCalls.load(), 4);
}

TEST_F(ApiClientTest, ConcurrentRefusalsWhileRefreshFails)
{
    auto client = makeClient();
    client->login("anna", "secret");
    ASSERT_TRUE(QFile::exists(tokenFile()));
    server.expireAccessTokens();
    server.refreshFails = true;
    server.refreshDelayMs = 300;
    server.holdProbesUntil(3);

    std::atomic<int> unauthorized{0};
    client->setUnauthorizedCallback([&] { ++unauthorized; });
    auto call = [&]() -> int {
        try {
            client->getJson("/probe");
            return 0;
        } catch (const HttpClientError &e) {
            return e.statusCode();
        }
    };
    std::vector<std::future<int>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(std::async(std::launch::async, call));
    for (auto &f : calls)
        EXPECT_EQ(f.get(), 401);
    EXPECT_EQ(server.refreshCalls.load(), 1);
    EXPECT_EQ(unauthorized.load(), 3);
    EXPECT_FALSE(QFile::exists(tokenFile()));
    EXPECT_FALSE(client->accessToken().has_value());
}

// A request of an ended session comes back refused after the next login
// stored its token: it neither spends nor loses the new session.
TEST_F(ApiClientTest, ARefusalForATokenALoginReplacedKeepsTheNewSession)
{
    auto client = makeClient();
    client->login("anna", "secret");
    server.expireAccessTokens();
    server.refreshFails = true;
    server.holdProbesUntil(2);
    int unauthorized = 0;
    client->setUnauthorizedCallback([&] { ++unauthorized; });

    auto old = std::async(std::launch::async, [&] { return client->getJson("/probe"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.probeCalls.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(server.probeCalls.load(), 1) << "the old request is held by the server";
    client->login("anna", "secret");
    const QString current = *client->accessToken();

    EXPECT_EQ(client->getJson("/probe")["ok"], true);
    EXPECT_EQ(old.get()["ok"], true) << "sent again with the current token";
    EXPECT_EQ(server.refreshCalls.load(), 0);
    EXPECT_EQ(unauthorized, 0);
    EXPECT_EQ(client->accessToken(), current);
    EXPECT_EQ(FileAccessTokenStorage(root.path()).readAccessToken(), current);
}

// A login while a refused refresh is under way keeps the token it stored.
TEST_F(ApiClientTest, ALoginDuringARefusedRefreshKeepsItsToken)
{
    auto client = makeClient();
    client->login("anna", "secret");
    server.expireAccessTokens();
    server.refreshFails = true;
    server.holdRefreshes();
    auto old = std::async(std::launch::async, [&]() -> int {
        try {
            client->getJson("/probe");
            return 200;
        } catch (const HttpClientError &e) {
            return e.statusCode();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.refreshCalls.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(server.refreshCalls.load(), 1);
    client->login("anna", "secret");
    const QString current = *client->accessToken();
    server.releaseRefreshes();

    EXPECT_EQ(old.get(), 200) << "sent again with the token of the login";
    EXPECT_EQ(client->accessToken(), current);
    EXPECT_EQ(FileAccessTokenStorage(root.path()).readAccessToken(), current);
}

TEST_F(ApiClientTest, RefreshCookieSurvivesARestart)
{
    makeClient()->login("anna", "secret");
    auto restarted = makeClient();
    EXPECT_TRUE(restarted->refreshAccessToken());
    EXPECT_EQ(restarted->authMe()["user"]["login"], "anna");
}

TEST_F(ApiClientTest, BlankRootKeepsTokenInMemoryAndStoresNoCookie)
{
    auto client = makeClient(QStringLiteral("   "));
    client->login("anna", "secret");
    EXPECT_TRUE(client->cookieJarFile().isEmpty());
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Without a jar no cookie is kept, so there is nothing to refresh with.
    EXPECT_EQ(server.refreshCalls.load(), 0);
    EXPECT_FALSE(client->refreshAccessToken());
    EXPECT_EQ(server.lastCookieHeader(), "");
    auto other = makeClient(QString());
    EXPECT_FALSE(other->refreshAccessToken());
    EXPECT_FALSE(other->restoreAccessTokenFromStorage());
}

TEST_F(ApiClientTest, RestoreUsesOnlyUnexpiredStoredTokens)
{
    FileAccessTokenStorage storage(root.path());
    auto client = makeClient();

    storage.saveAccessToken("past", QDateTime::currentDateTimeUtc().addSecs(-1));
    EXPECT_FALSE(client->restoreAccessTokenFromStorage());
    EXPECT_FALSE(QFile::exists(tokenFile()));

    storage.saveAccessToken("future", QDateTime::currentDateTimeUtc().addSecs(600));
    EXPECT_TRUE(client->restoreAccessTokenFromStorage());
    EXPECT_EQ(client->accessToken(), QStringLiteral("future"));

    // A plain file without expiry, as an older program wrote it.
    QFile f(tokenFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"token\":\"plain\"}");
    f.close();
    EXPECT_TRUE(client->restoreAccessTokenFromStorage());
    EXPECT_EQ(client->accessToken(), QStringLiteral("plain"));
}

TEST_F(ApiClientTest, RestoreRemovesTokenExpiringNow)
{
    // An expiry equal to the present moment is not later than now.
    FileAccessTokenStorage storage(root.path());
    storage.saveAccessToken("now", QDateTime::currentDateTimeUtc());
    auto client = makeClient();
    EXPECT_FALSE(client->restoreAccessTokenFromStorage());
    EXPECT_FALSE(QFile::exists(tokenFile()));
}

TEST_F(ApiClientTest, LogoutClearsTokenAndNeverFails)
{
    auto client = makeClient();
    client->login("anna", "secret");
    const std::string refresh = server.lastRefreshToken();
    client->logout();
    EXPECT_EQ(server.logoutCalls.load(), 1);
    EXPECT_EQ(server.lastCookieHeader(), "orvanta_refresh=" + refresh);
    EXPECT_FALSE(client->accessToken().has_value());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    // The cleared cookie is gone from the jar too.
    EXPECT_FALSE(readAll(client->cookieJarFile()).contains(refresh.c_str()));

    client->persistAccessToken("again", 60);
    client->resetAfterConnectionRestored(); // no idle keep-alive connection holds the server's stop
    server.stop();
    EXPECT_NO_THROW(client->logout());
    EXPECT_FALSE(client->accessToken().has_value());
}

TEST_F(ApiClientTest, LostConnectionCallsCallbackOnceAndIsAConnectionError)
{
    auto client = makeClient();
    std::atomic<int> lost{0};
    client->setConnectionLostCallback([&](const HttpClientError &e) {
        EXPECT_TRUE(isServerConnectionError(e));
        ++lost;
    });
    server.stop();
    try {
        client->getJson("/echo");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.type(), HttpClientError::Type::ConnectionError);
        EXPECT_TRUE(isServerConnectionError(e));
    }
    EXPECT_EQ(lost.load(), 1);
}

TEST_F(ApiClientTest, SlowAnswerEndsWithReceiveTimeout)
{
    ApiClientOptions options;
    options.receiveTimeout = std::chrono::milliseconds(1000);
    auto client = makeClient(root.path(), options);
    std::atomic<int> lost{0};
    client->setConnectionLostCallback([&](const HttpClientError &) { ++lost; });
    server.slowDelayMs = 2200;
    try {
        client->getJson("/slow");
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.type(), HttpClientError::Type::ReceiveTimeout);
    }
    EXPECT_EQ(lost.load(), 1);
}

TEST_F(ApiClientTest, ResetKeepsTokenAndCookies)
{
    auto client = makeClient();
    client->login("anna", "secret");
    client->resetAfterConnectionRestored();
    EXPECT_EQ(client->authMe()["user"]["id"], 7);
    EXPECT_TRUE(client->refreshAccessToken());
}

TEST_F(ApiClientTest, SessionCalls)
{
    auto client = makeClient();
    client->login("anna", "secret");
    EXPECT_EQ(client->session()["year"], 2025);
    EXPECT_EQ(client->patchSession(Json{{"year", 2024}})["year"], 2024);
    try {
        client->patchSession(Json{{"year", "2024"}});
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 400);
        EXPECT_EQ(e.responseBody()["error"], "year: ожидается целое число");
    }
}

TEST_F(ApiClientTest, ProgramPackageBytesBothWays)
{
    auto client = makeClient();
    client->login("anna", "secret");
    ApiBytesAnswer package = client->getBytes();
    EXPECT_EQ(package.bytes, QByteArray("PK\x03\x04\0bytes", 10));
    EXPECT_EQ(package.headers.value("x-orvanta-program-version"), QStringList{"1.2.3"});

    const QByteArray upload(70000, 'z');
    Json answer = client->postBytes(upload, {{"X-Orvanta-Program-Version", "1.2.4"}});
    EXPECT_EQ(answer["size"], 70000);
    EXPECT_EQ(server.lastHeader("Content-Type"), "application/octet-stream");
    EXPECT_EQ(server.lastHeader("Content-Length"), "70000");
    EXPECT_EQ(server.lastHeader("X-Orvanta-Program-Version"), "1.2.4");
}
