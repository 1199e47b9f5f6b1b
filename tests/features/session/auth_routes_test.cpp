/*
 * Drives the login, refresh, logout and me routes over HTTP, and reads or edits the server's
 * database directly where a test needs a state the routes do not produce. A login answers with an
 * access token in the body and a refresh token in a cookie; the helpers below take that cookie out
 * of one answer and send it back with a later request. Every test starts its own server, so
 * nothing carries over between tests. Within a test the order counts, since a refresh, a logout or
 * a direct update changes which tokens later requests may use.
 */
#include "support/http_test_harness.h"

#include "core/utils/crypto_utils.h"
#include "server/auth/refresh_cookie.h"
#include "features/users/data/app_user_password_codec.h"
#include "features/users/data/local_users_repository.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Both values go in unchanged, blanks and letter case included, so a case can show what the server
// itself trims or folds.
std::string loginBody(const std::string &login, const std::string &password)
{
    return JsonValue::object({{"login", login}, {"password", password}}).dump();
}

// The cookie value of a Set-Cookie header.
std::string refreshCookieOf(const HttpTestServer::Result &r)
{
    const std::string header = r.header("Set-Cookie");
    const auto eq = header.find('=');
    const auto semi = header.find(';');
    // For "orvanta_refresh=abc; HttpOnly" eq is 15 and semi is 19, so 19 - 15 - 1 = 3 characters
    // are taken. Without a semicolon the length wraps to a huge number and substr stops at the end
    // of the header. A header without '=' gives an empty string, which callers can test for.
    return eq == std::string::npos ? std::string() : header.substr(eq + 1, semi - eq - 1);
}

httplib::Headers cookie(const std::string &token)
{
    // The token stands between two other cookies, so the server has to find it by name and stop at
    // the separator instead of taking the whole header.
    return {{"Cookie", "theme=dark; orvanta_refresh=" + token + "; lang=ru"}};
}

} // namespace

TEST(AuthRouterTest, LoginCases)
{
    HttpTestServer server;
    // Stored with a capital letter; the requests below spell the login in other cases and still
    // have to reach this row.
    server.addUser(QStringLiteral("Ivanov"), QStringLiteral("pass word"));
    server.addUser(QStringLiteral("nopass"), QString());
    // A row whose salt was lost keeps its hash: it still has a password, which is never the empty one.
    const AppUserRecord halfStored = server.addUser(QStringLiteral("halfstored"), QStringLiteral("pw"));
    // Only the salt is cleared, so the row still has a hash but nothing to check it with. The
    // empty password must fail on such a row just as it does for a user who has no password at
    // all.
    server.context().databases().main->rawUpdate(QStringLiteral("UPDATE users SET password_salt = NULL WHERE id = ?"),
                                                 {halfStored.id});

    // One body serves all the 401 cases, so the answer does not reveal whether the login is
    // unknown, has no password or was sent with a wrong one.
    const std::string invalid = R"({"error":"Invalid credentials"})";
    runHttpCases(server, {
        {"empty body", "POST", "/api/v1/auth/login", {}, "", 400, R"({"error":"login is required"})"},
        {"blank login", "POST", "/api/v1/auth/login", {}, loginBody("  ", "x"), 400,
         R"({"error":"login is required"})"},
        {"login a number", "POST", "/api/v1/auth/login", {}, R"({"login":5})", 400, ""},
        {"wrong password", "POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pass"), 401, invalid},
        {"password with a trailing blank", "POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pass word "), 401,
         invalid},
        {"unknown user", "POST", "/api/v1/auth/login", {}, loginBody("petrov", "x"), 401, invalid},
        {"user without password, empty password", "POST", "/api/v1/auth/login", {}, loginBody("nopass", ""), 401,
         invalid},
        {"hash without salt, empty password", "POST", "/api/v1/auth/login", {}, loginBody("halfstored", ""), 401,
         invalid},
        {"manager, wrong password", "POST", "/api/v1/auth/login", {}, loginBody("MANAGER", "nope"), 401, invalid},
        {"not JSON", "POST", "/api/v1/auth/login", {}, "{", 400, ""},
    });

    // Blanks around the login and its letter case are ignored, while the password counts to the
    // last character: "pass word " was refused above and "pass word" passes here.
    const auto ok = server.request("POST", "/api/v1/auth/login", {}, loginBody("  IVANOV ", "pass word"));
    ASSERT_EQ(ok.status, 200) << ok.body;
    const JsonValue body = ok.answer();
    EXPECT_EQ(body["expiresIn"], 1800);
    // The answer carries the login as it is stored, not as it was typed.
    EXPECT_EQ(body["user"]["login"], "Ivanov");
    EXPECT_EQ(body["user"]["hasPassword"], true);
    const std::string setCookie = ok.header("Set-Cookie");
    // The anchors make this the whole header, so an added, missing or reordered attribute fails
    // the test. Max-Age is 180 days in seconds: 180 * 86400 = 15552000.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^orvanta_refresh=[A-Za-z0-9_-]{43}; HttpOnly; Path=/api/v1/auth; "
                                       "Max-Age=15552000; SameSite=Lax$"))
                    .match(QString::fromStdString(setCookie))
                    .hasMatch())
        << setCookie;

    const auto manager = server.request("POST", "/api/v1/auth/login", {}, loginBody(" Manager", "manager-secret"));
    ASSERT_EQ(manager.status, 200);
    // The manager logs in without having been added to the users. Comparing the whole object also
    // shows that the answer has no id and no hasPassword for the manager.
    EXPECT_EQ(manager.answer()["user"],
              JsonValue::parse(R"({"login":"manager","userType":"supervisor","isServiceManager":true})"));
}

TEST(AuthRouterTest, ManagerWithoutPasswordNeverLogsIn)
{
    HttpTestServer::Options options;
    // The password has to be cleared before the server is built from these options. An empty
    // password in the request must then not count as equal to the empty one configured; the blank
    // login is refused earlier, with 400, before any credentials are compared.
    options.managerPassword.clear();
    HttpTestServer server(options);
    runHttpCases(server, {
        {"empty password", "POST", "/api/v1/auth/login", {}, loginBody("manager", ""), 401,
         R"({"error":"Invalid credentials"})"},
        {"empty credentials on a server without users", "POST", "/api/v1/auth/login", {}, loginBody("", ""), 400,
         R"({"error":"login is required"})"},
    });
}

TEST(AuthRouterTest, LegacyPasswordIsRehashedAtLogin)
{
    HttpTestServer server;
    // This password only serves to create the row; the update below replaces its hash.
    const AppUserRecord user = server.addUser(QStringLiteral("old"), QStringLiteral("x"));
    const QString salt = AppUserPasswordCodec::generateSalt();
    auto &db = *server.context().databases().main;
    // The hash and the salt are written together because the legacy hash was computed with exactly
    // this salt; either one alone would make the login below fail.
    db.rawUpdate(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ? WHERE id = ?"),
                 {AppUserPasswordCodec::legacyHash(QStringLiteral("secret"), salt), salt, user.id});

    // This login is checked against the legacy hash and, on success, replaces it in the row, which
    // the next query shows.
    EXPECT_FALSE(server.login(QStringLiteral("old"), QStringLiteral("secret")).empty());
    const QString stored =
        db.rawQuery(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {user.id}).first().toString(u"password_hash");
    EXPECT_TRUE(crypto::isHashedSecret(stored));
    // The second login is checked against the new hash, so it proves that the rehash was made from
    // the right password. The one after it differs only in a capital letter and has to fail.
    EXPECT_FALSE(server.login(QStringLiteral("old"), QStringLiteral("secret")).empty());
    EXPECT_TRUE(server.login(QStringLiteral("old"), QStringLiteral("Secret")).empty());
}

TEST(AuthRouterTest, RefreshRotationAndLogout)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto login = server.request("POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pw"));
    const std::string first = refreshCookieOf(login);
    // Stops the test here if no whole token came back, because the steps below would otherwise
    // fail for a misleading reason.
    ASSERT_EQ(first.size(), 43u);

    const auto refreshed = server.request("POST", "/api/v1/auth/refresh", cookie(first));
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const std::string second = refreshCookieOf(refreshed);
    // Each refresh hands out a new token and uses up the one sent, so from here on only the second
    // is good.
    EXPECT_NE(second, first);
    EXPECT_EQ(refreshed.answer()["user"]["userType"], "supervisor");
    EXPECT_FALSE(refreshed.answer()["accessToken"].get<std::string>().empty());

    // The order of the rows matters: the second cookie is revoked by the logout row, and the row
    // after it relies on that. A missing or empty cookie is answered differently from one that is
    // sent but not accepted. Logout succeeds even without a cookie.
    runHttpCases(server, {
        {"rotated cookie reused", "POST", "/api/v1/auth/refresh", cookie(first), "", 401,
         R"({"error":"Invalid refresh token"})"},
        {"no cookie", "POST", "/api/v1/auth/refresh", {}, "", 401, R"({"error":"Refresh cookie required"})"},
        {"empty cookie", "POST", "/api/v1/auth/refresh", {{"Cookie", "orvanta_refresh="}}, "", 401,
         R"({"error":"Refresh cookie required"})"},
        {"unknown cookie", "POST", "/api/v1/auth/refresh", cookie("x"), "", 401,
         R"({"error":"Invalid refresh token"})"},
        {"logout without cookie", "POST", "/api/v1/auth/logout", {}, "", 200, R"({"ok":true})"},
        {"logout", "POST", "/api/v1/auth/logout", cookie(second), "", 200, R"({"ok":true})"},
        {"refresh after logout", "POST", "/api/v1/auth/refresh", cookie(second), "", 401,
         R"({"error":"Invalid refresh token"})"},
    });
    // Sent without a cookie, and still the answer tells the browser to drop its own.
    const auto logout = server.request("POST", "/api/v1/auth/logout");
    EXPECT_EQ(logout.header("Set-Cookie"), refreshClearCookieHeader().toStdString());
    EXPECT_EQ(logout.header("Content-Type"), "application/json; charset=utf-8");

    const auto spoiled = server.request("POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pw"));
    // Spoils the expiry of the token just issued. A date that cannot be read gives 400, not the
    // 401 of a token that is merely invalid. The manager logs in after this update, so that token
    // keeps a readable expiry.
    server.context().databases().main->rawUpdate(
        QStringLiteral("UPDATE refresh_tokens SET expires_at = 'soon' WHERE revoked = 0"));
    EXPECT_EQ(server.request("POST", "/api/v1/auth/refresh", cookie(refreshCookieOf(spoiled))).status, 400);

    const auto manager = server.request("POST", "/api/v1/auth/login", {}, loginBody("manager", "manager-secret"));
    const auto managerRefresh = server.request("POST", "/api/v1/auth/refresh", cookie(refreshCookieOf(manager)));
    EXPECT_EQ(managerRefresh.status, 200);
    EXPECT_EQ(managerRefresh.answer()["user"]["isServiceManager"], true);
}

TEST(AuthRouterTest, OneRefreshCookieRotatesOnceEvenWhenSentTogether)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    // A stolen cookie replayed alongside the owner's own refresh must not fork into two live sessions.
    for (int round = 0; round < 3; ++round) {
        const auto login = server.request("POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pw"));
        const std::string token = refreshCookieOf(login);
        // Has to come before the threads start: a failed ASSERT returns from the test, and
        // destroying threads that are not yet joined would end the whole program.
        ASSERT_FALSE(token.empty());
        std::atomic<bool> go{false};
        std::atomic<int> accepted{0};
        std::vector<std::thread> callers;
        for (int i = 0; i < 12; ++i) {
            callers.emplace_back([&] {
                // The threads wait here until all twelve have been created, so their requests
                // leave close together and really compete for the same token.
                while (!go.load())
                    std::this_thread::yield();
                if (server.request("POST", "/api/v1/auth/refresh", cookie(token)).status == 200)
                    accepted.fetch_add(1);
            });
        }
        go = true;
        // The threads use token, go and accepted by reference, so they must all end before this
        // round's variables go out of scope.
        for (std::thread &t : callers)
            t.join();
        // Two would mean a forked session, and zero would mean that the competing requests had
        // shut the owner out as well.
        EXPECT_EQ(accepted.load(), 1) << "round " << round;
    }
}

TEST(AuthRouterTest, RefreshTokenStoreKeepsHashesAndExpiry)
{
    HttpTestServer server;
    // A fixed time makes the expiry below an exact value rather than one that depends on when the
    // test runs.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);
    const RefreshTokenService &store = server.context().refreshTokens();
    const QString token = store.issueAt(false, std::nullopt, now);
    // No one has logged in on this server, so the token just issued is the only row.
    const SqlRow row = server.context().databases().main->rawQuery(
        QStringLiteral("SELECT token_hash, expires_at, created_at FROM refresh_tokens")).first();
    EXPECT_EQ(row.toString(u"token_hash").size(), 64);
    EXPECT_NE(row.toString(u"token_hash"), token);
    // 15552000 seconds are 180 days: 1 January plus 151 days is 1 June, and 29 more make 30 June.
    EXPECT_EQ(row.toString(u"expires_at"), QStringLiteral("2026-06-30T00:00:00.000Z"));

    // The end is exclusive: one second before it the token is still good, and at that very moment
    // it is not.
    EXPECT_TRUE(store.validateAt(token, now.addSecs(15552000 - 1)));
    EXPECT_FALSE(store.validateAt(token, now.addSecs(15552000)));

    const QString managerToken = store.issue(true, std::nullopt);
    const AppUserRecord user = server.addUser(QStringLiteral("u"), QStringLiteral("p"));
    const QString userToken = store.issue(false, user.id);
    // Only the manager's tokens are revoked; the user's, issued just before, still names its
    // holder.
    store.revokeAllForServiceManager();
    EXPECT_FALSE(store.validate(managerToken));
    EXPECT_EQ(store.validate(userToken), (RefreshTokenService::Holder{false, user.id}));
}

TEST(AuthRouterTest, MeAndDeletedUsers)
{
    HttpTestServer server;
    const AppUserRecord user = server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    const auto login = server.request("POST", "/api/v1/auth/login", {}, loginBody("ivanov", "pw"));
    const std::string token = login.answer()["accessToken"].get<std::string>();
    const std::string refresh = refreshCookieOf(login);

    const auto me = server.request("GET", "/api/v1/auth/me", HttpTestServer::bearer(token));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.answer()["user"]["isServiceManager"], false);
    EXPECT_EQ(me.answer()["user"]["id"], user.id);

    // Deleted in the store (so that its refresh token is still live), with
    // the guards' memory of it dropped as the users routes drop it.
    LocalUsersRepository(server.context().databases().main).softDelete(user.id);
    server.context().userCache().drop(user.id);
    // Both tokens are still good in themselves, so each of these requests gets as far as looking
    // up the user and is refused there. That is why the error is "User not found" and not the one
    // for an invalid token.
    runHttpCases(server, {
        {"me of a deleted user", "GET", "/api/v1/auth/me", HttpTestServer::bearer(token), "", 401,
         R"({"error":"User not found"})"},
        {"refresh of a deleted user", "POST", "/api/v1/auth/refresh", cookie(refresh), "", 401,
         R"({"error":"User not found"})"},
        {"protected route with a deleted user's token", "GET", "/api/v1/session", HttpTestServer::bearer(token), "",
         401, R"({"error":"User not found"})"},
    });
}
