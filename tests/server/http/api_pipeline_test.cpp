/*
 * Runs a real server inside the test process and checks what surrounds the route handlers: the
 * token check, routing, the gate during a restart, CORS answers, the request log and failures
 * raised outside a handler. Each test builds its own HttpTestServer, so a dropped table or a flag
 * that was set does not reach the next test. Callers log in first to get a token and then send it
 * as a Bearer header with each protected request.
 */
#include "support/http_test_harness.h"
#include "shared/services/logging/app_logger.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Answers a request with no Bearer scheme, whether the header is absent or spells the scheme in
// lower case. kBadToken answers a header with the right scheme whose token does not verify.
const std::string kNeedBearer = R"({"error":"Требуется Authorization: Bearer"})";
const std::string kBadToken = R"({"error":"Недействительный или просроченный токен"})";

} // namespace

// Under /api/v1 the token is checked before the route is looked up: the same unknown path is 404
// with a token and 401 without one. The health path, even with a trailing slash or another method,
// and paths under /api/v2 reach the router without a token.
TEST(ApiPipelineTest, RoutingAndTokenStage)
{
    HttpTestServer server;
    const std::string token = server.loginAsManager();
    ASSERT_FALSE(token.empty());
    const JsonValue health = server.request("GET", "/api/v1/health").answer();
    EXPECT_EQ(health.value("status", ""), "ok");
    // value() falls back to 0 when the key is absent, so a missing schemaVersion fails too. The
    // number must be raised together with the server's schema version.
    EXPECT_EQ(health.value("schemaVersion", 0), 25);
    EXPECT_TRUE(health["appVersion"].is_string());

    runHttpCases(server, {
        {"unknown api path", "GET", "/api/v1/unknown", HttpTestServer::bearer(token), "", 404, "Route not found"},
        {"unknown path without token", "GET", "/api/v1/unknown", {}, "", 401, kNeedBearer},
        {"health with trailing slash is public", "GET", "/api/v1/health/", {}, "", 404, "Route not found"},
        {"api v2 is not checked", "GET", "/api/v2/anything", {}, "", 404, "Route not found"},
        {"known path, other method", "DELETE", "/api/v1/health", {}, "", 404, "Route not found"},
        {"lower-case bearer", "GET", "/api/v1/session", {{"Authorization", "bearer " + token}}, "", 401,
         kNeedBearer},
        {"no authorization", "GET", "/api/v1/session", {}, "", 401, kNeedBearer},
        {"garbage token", "GET", "/api/v1/session", {{"Authorization", "Bearer x.y.z"}}, "", 401, kBadToken},
        {"blanks around the token", "GET", "/api/v1/auth/me", {{"Authorization", "Bearer   " + token + "  "}}, "",
         200, R"({"user":{"login":"manager","userType":"supervisor","isServiceManager":true}})"},
        {"body an array", "PATCH", "/api/v1/session", HttpTestServer::bearer(token), "[1]", 400,
         R"({"error":"JSON body must be an object"})"},
        {"body not JSON", "PATCH", "/api/v1/user-settings", HttpTestServer::bearer(token), "{oops", 400, ""},
    });
}

TEST(ApiPipelineTest, HeadAnswersLikeGetWithoutBody)
{
    HttpTestServer server;
    const auto get = server.request("GET", "/api/v1/health");
    const auto head = server.request("HEAD", "/api/v1/health");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.header("Content-Type"), get.header("Content-Type"));
}

// While the flag is set even a valid token gets 503, with a code and a Retry-After the client can
// act on; health still answers 200.
TEST(ApiPipelineTest, MaintenanceGateDuringRestart)
{
    HttpTestServer server;
    const std::string token = server.loginAsManager();
    server.context().setProgramUpdateRestartPending(true);
    EXPECT_EQ(server.request("GET", "/api/v1/health").status, 200);
    const auto blocked = server.request("GET", "/api/v1/session", HttpTestServer::bearer(token));
    EXPECT_EQ(blocked.status, 503);
    EXPECT_EQ(blocked.header("Retry-After"), "30");
    EXPECT_EQ(blocked.answer(), JsonValue::parse(R"({"error":"Сервер обновляется, повторите вход через минуту",)"
                                               R"("code":"program_update_restart"})"));
    // The same token works again once the flag is cleared: the gate turns requests away without
    // ending the login.
    server.context().setProgramUpdateRestartPending(false);
    EXPECT_EQ(server.request("GET", "/api/v1/session", HttpTestServer::bearer(token)).status, 200);
}

TEST(ApiPipelineTest, CorsWithAllowedOrigins)
{
    HttpTestServer::Options options;
    options.corsAllowedOrigins = {QStringLiteral("https://app.example")};
    HttpTestServer server(options);

    // Browsers send no token with a preflight, so an allowed origin has to be answered ahead of
    // the token check.
    const auto preflight =
        server.request("OPTIONS", "/api/v1/session", {{"Origin", "https://app.example"}});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "https://app.example");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Credentials"), "true");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Methods"), "GET, POST, PATCH, PUT, DELETE, OPTIONS");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Headers"),
              "Authorization, Content-Type, Cookie, X-Requested-With");

    // For an origin that is not listed, OPTIONS is treated like any other request without a token,
    // hence the 401.
    const auto other = server.request("OPTIONS", "/api/v1/session", {{"Origin", "https://evil.example"}});
    EXPECT_EQ(other.status, 401);
    EXPECT_EQ(other.header("Access-Control-Allow-Origin"), "");

    // The ordinary answer needs the header as well, since a browser withholds a cross-origin
    // answer without it from the page.
    const auto get = server.request("GET", "/api/v1/health", {{"Origin", "https://app.example"}});
    EXPECT_EQ(get.header("Access-Control-Allow-Origin"), "https://app.example");
}

// With no list configured the caller's origin is echoed and credentials are not offered. The
// methods come in another order than with a list, so the two expected texts cannot be shared.
TEST(ApiPipelineTest, CorsWithoutAllowedOrigins)
{
    HttpTestServer server;
    const auto preflight = server.request("OPTIONS", "/api/v1/session", {{"Origin", "http://x"}});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "http://x");
    EXPECT_EQ(preflight.header("Access-Control-Max-Age"), "86400");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Methods"), "DELETE,GET,OPTIONS,PATCH,POST,PUT");
    // Looked up in the header map, so that an absent header is told from one present without a
    // value.
    EXPECT_TRUE(preflight.headers.find("Access-Control-Allow-Credentials") == preflight.headers.end());

    const auto plain = server.request("GET", "/api/v1/health");
    EXPECT_TRUE(plain.headers.find("Access-Control-Allow-Origin") == plain.headers.end());
}

namespace {

// A log that cannot be opened reads as an empty string, so the caller's match fails rather than
// this helper.
QString readLog(const HttpTestServer &server)
{
    // The server writes its log from a queue.
    AppLogger::instance().flush();
    QFile f(server.appRoot() + QStringLiteral("/orvanta.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(ApiPipelineTest, RequestLogAndFailuresOutsideHandlers)
{
    HttpTestServer server;
    const std::string token = server.loginAsManager();
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));

    ASSERT_EQ(server.request("GET", "/api/v1/health?probe=1").status, 200);
    // The line holds level, source, a date with microseconds, a second time value such as
    // 0:00:00.001234 with blanks before it, the padded method, the status in brackets and the path
    // with its query.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\[DEBUG\] \[HttpServer\] \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6} )"
                                                  R"( *\d+:\d\d:\d\d\.\d{6} GET     \[200\] /api/v1/health\?probe=1)"))
                    .match(readLog(server))
                    .hasMatch())
        << readLog(server).toStdString();

    // A stored session that does not read fails the request context: plain 500.
    ASSERT_EQ(server.request("GET", "/api/v1/session", user).status, 200);
    // The request before it is needed: it stores the session row that this UPDATE spoils. There is
    // no WHERE, so every row stored by now is hit; the manager has sent no authorized request yet,
    // which keeps its token usable for the next step.
    server.context().databases().main->rawUpdate(QStringLiteral("UPDATE user_sessions SET year = 'x'"));
    const auto broken = server.request("GET", "/api/v1/session", user);
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, "Internal Server Error");

    // A statement the database refused: the one mapping answers 500 with
    // the engine's code alone; its words and the statement go to the log,
    // with a WARNING line.
    server.context().databases().main->execute(QStringLiteral("DROP TABLE user_summary_reports"));
    const auto uncaught = server.request("GET", "/api/v1/app-users", HttpTestServer::bearer(token));
    EXPECT_EQ(uncaught.status, 500);
    EXPECT_EQ(uncaught.answer().value("error", std::string()), "Ошибка базы данных (код 1)");
    EXPECT_EQ(uncaught.body.find("SELECT"), std::string::npos) << uncaught.body;
    EXPECT_EQ(uncaught.body.find("user_summary_reports"), std::string::npos) << uncaught.body;
    EXPECT_TRUE(readLog(server).contains(QStringLiteral("[WARNING] [HttpServer] ")));
    EXPECT_TRUE(readLog(server).contains(QStringLiteral("SQL: SELECT")));
}

// Six callers share a pool limited to three entries, and all 6 * 15 = 90 requests must still
// succeed.
TEST(ApiPipelineTest, ConcurrentCallersWhileThePoolEvicts)
{
    HttpTestServer::Options options;
    options.poolSize = 3;
    HttpTestServer server(options);
    std::vector<httplib::Headers> callers;
    for (int i = 0; i < 6; ++i) {
        const QString login = QStringLiteral("c%1").arg(i);
        server.addUser(login, QStringLiteral("pw"));
        callers.push_back(HttpTestServer::bearer(server.login(login, QStringLiteral("pw"))));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is captured by
        // reference, which holds since the threads are joined before those locals go.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                // Each turn moves a thread on to another caller: thread 2 starts with caller 2 and
                // at i = 5 uses (2 + 5) % 6 = 1. Threads that drift apart can therefore use one
                // session at the same time.
                const auto r = server.request("GET", "/api/v1/session", callers[(t + i) % callers.size()]);
                if (r.status != 200)
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_LE(server.context().databasePool().keys().size(), 3u);
}
