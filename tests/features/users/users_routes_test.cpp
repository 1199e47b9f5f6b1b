/*
 * Exercises the routes for users and their settings over HTTP: who may call them, which input they
 * refuse, and how a change reaches stored rows, refresh tokens, the configuration file and the
 * guards. Each test starts its own server, logs callers in and passes their access tokens as
 * Bearer headers. Requests go out singly or as tables of cases; a table runs in order against one
 * server, so a row may rely on what earlier rows changed.
 */
#include "support/http_test_harness.h"

#include "server/auth/refresh_cookie.h"

#include <gtest/gtest.h>

namespace {

// Cuts the cookie's value out of the header, between the first '=' and the first ';'. For
// "orvanta_refresh=abc; Path=/" the '=' is at 15 and the ';' at 19, so 3 characters from 16 are
// taken: "abc". Without a ';' the rest of the header is taken, and an empty header gives an empty
// token because npos + 1 wraps to 0.
std::string refreshCookieOf(const HttpTestServer::Result &r)
{
    const std::string header = r.header("Set-Cookie");
    const auto eq = header.find('=');
    return header.substr(eq + 1, header.find(';') - eq - 1);
}

// Sends the token back as a browser would. The cookie name has to match the one the refresh route
// reads, or a 401 would say nothing about the token itself.
httplib::Headers cookie(const std::string &token)
{
    return {{"Cookie", "orvanta_refresh=" + token}};
}

} // namespace

TEST(UsersRouterTest, RightsOnEveryRoute)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    // One text serves listing, creating, changing and deleting alike. A known caller without the
    // right gets 403 with it, a caller without a token gets 401.
    const std::string forbidden = R"({"error":"Нет доступа: действие доступно только управляющему"})";

    // Each row gives a name, method, path, headers, body, expected status and expected answer. The
    // first row answers true because two users were added above.
    runHttpCases(server, {
        {"any without token", "GET", "/api/v1/app-users/any", {}, "", 200, R"({"hasAny":true})"},
        // "any" is a public path for GET only; the guarded routes it also matches still want a caller.
        {"change \"any\" without token", "PATCH", "/api/v1/app-users/any", {}, R"({"login":"x"})", 401,
         R"({"error":"Требуется Authorization: Bearer"})"},
        {"delete \"any\" without token", "DELETE", "/api/v1/app-users/any", {}, "", 401,
         R"({"error":"Требуется Authorization: Bearer"})"},
        {"list without token", "GET", "/api/v1/app-users", {}, "", 401, ""},
        {"list by a user", "GET", "/api/v1/app-users", plain, "", 403, forbidden},
        {"create by a user", "POST", "/api/v1/app-users", plain, R"({"login":"x"})", 403, forbidden},
        {"change by a user", "PATCH", "/api/v1/app-users/1", plain, R"({"login":"x"})", 403, forbidden},
        {"delete by a user", "DELETE", "/api/v1/app-users/1", plain, "", 403, forbidden},
        {"list by a supervisor", "GET", "/api/v1/app-users", boss, "", 200, ""},
        {"list by the manager", "GET", "/api/v1/app-users",
         HttpTestServer::bearer(server.loginAsManager()), "", 200, ""},
    });
}

TEST(UsersRouterTest, CreateChangeDelete)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    // The manager is logged in already but is no stored user, so the store still counts as empty.
    EXPECT_EQ(server.request("GET", "/api/v1/app-users/any").answer(), JsonValue::parse(R"({"hasAny":false})"));

    // The login is sent with spaces around it and comes back trimmed. The id in the body must not
    // choose the new user's id.
    const auto created =
        server.request("POST", "/api/v1/app-users", mgr, R"({"login":" Ivanov ","newPassword":"pw","id":99})");
    ASSERT_EQ(created.status, 201) << created.body;
    const JsonValue user = created.answer()["user"];
    const qint64 id = user["id"].get<qint64>();
    EXPECT_NE(id, 99);
    // Comparing the whole object also shows that nothing else is sent out, such as the password's
    // hash or salt; the password appears only as a flag.
    EXPECT_EQ(user,
              JsonValue::parse(QStringLiteral(R"({"id":%1,"login":"Ivanov","userType":"user",)"
                                              R"("administrationIds":[],"summaryReportIds":[],"hasPassword":true})")
                                   .arg(id)
                                   .toStdString()));
    const std::string path = "/api/v1/app-users/" + std::to_string(id);

    runHttpCases(server, {
        {"reserved login", "POST", "/api/v1/app-users", mgr, R"({"login":"  Manager "})", 400,
         R"({"error":"login is reserved"})"},
        {"taken login in other case", "POST", "/api/v1/app-users", mgr, R"({"login":"IVANOV"})", 409,
         R"({"error":"login already exists"})"},
        {"login with a zero-width space", "POST", "/api/v1/app-users", mgr, R"({"login":"manager\u200b"})", 400,
         R"({"error":"Логин содержит невидимые или управляющие символы"})"},
        {"login with a leading byte-order mark", "POST", "/api/v1/app-users", mgr, R"({"login":"\ufeffpetrov"})", 400,
         R"({"error":"Логин содержит невидимые или управляющие символы"})"},
        {"renamed to one with a control character", "PATCH", path, mgr, R"({"login":"iva\u0000nov"})", 400,
         R"({"error":"Логин содержит невидимые или управляющие символы"})"},
        {"blank login", "POST", "/api/v1/app-users", mgr, R"({"login":"  "})", 400,
         R"({"error":"login is required"})"},
        {"id list with a real", "POST", "/api/v1/app-users", mgr, R"({"login":"z","administrationIds":[3.0]})",
         400, ""},
        {"unknown organisation", "POST", "/api/v1/app-users", mgr, R"({"login":"z","administrationIds":[987654]})",
         409, ""},
        {"body an array", "POST", "/api/v1/app-users", mgr, "[]", 400, R"({"error":"JSON body must be an object"})"},
        {"invalid id", "DELETE", "/api/v1/app-users/abc", mgr, "", 400, R"({"error":"Invalid id"})"},
        {"unknown id", "PATCH", "/api/v1/app-users/4242", mgr, R"({"login":"q"})", 404, R"({"error":"Not found"})"},
        {"keep password", "PATCH", path, mgr, R"({"login":"Ivanov","userType":"supervisor"})", 200, ""},
        {"hex id", "PATCH", "/api/v1/app-users/0x" + QString::number(id, 16).toStdString(), mgr,
         R"({"login":"Ivanov","userType":"supervisor"})", 200, ""},
    });
    // The successful changes in the table carried no new password, so the one set at creation is
    // still there.
    EXPECT_EQ(server.request("GET", "/api/v1/app-users", mgr).answer()["users"][0]["hasPassword"], true);
    EXPECT_FALSE(server.request("GET", "/api/v1/app-users/any").answer()["hasAny"] == false);
    // The "z" drafts failed whole: nothing of them was stored.
    EXPECT_EQ(server.request("GET", "/api/v1/app-users", mgr).answer()["users"].size(), 1u);

    // Clearing wins when the same body also brings a new password.
    const auto cleared = server.request("PATCH", path, mgr, R"({"login":"Ivanov","clearPassword":true,"newPassword":"n"})");
    EXPECT_EQ(cleared.answer()["user"]["hasPassword"], false);

    EXPECT_EQ(server.request("DELETE", path, mgr).status, 204);
    // A deleted user is answered like an unknown one, and with the only user gone the store counts
    // as empty again.
    runHttpCases(server, {
        {"delete again", "DELETE", path, mgr, "", 404, R"({"error":"Not found"})"},
        {"change deleted", "PATCH", path, mgr, R"({"login":"x"})", 404, R"({"error":"Not found"})"},
        {"any after delete", "GET", "/api/v1/app-users/any", {}, "", 200, R"({"hasAny":false})"},
    });
    // Deletion frees the login: while the user existed, the same name in another case was answered
    // with 409.
    EXPECT_EQ(server.request("POST", "/api/v1/app-users", mgr, R"({"login":"ivanov"})").status, 201);
}

// A broken precondition of the store is answered with its kind, as the
// remote store reads it back.
TEST(UsersRouterTest, UserLostAfterSaveIsAStateFailure)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    // The trigger marks each new user as deleted within the insert itself, so the insert succeeds
    // but reading the user back finds nothing.
    server.context().databases().main->execute(QStringLiteral(
        "CREATE TRIGGER users_vanish AFTER INSERT ON users BEGIN UPDATE users SET deleted = 1 WHERE id = NEW.id; END"));
    runHttpCases(server, {
        {"created, then gone", "POST", "/api/v1/app-users", mgr, R"({"login":"ghost"})", 500,
         R"({"error":"Bad state: User not found after save"})"},
    });
}

TEST(UsersRouterTest, RefreshTokensRevokedOnCreationAndOnChanges)
{
    HttpTestServer server;
    // Logs in by a plain request, because the refresh token is in the answer's Set-Cookie header
    // and the whole answer is needed to read it.
    const auto managerLogin = server.request("POST", "/api/v1/auth/login", {},
                                             R"({"login":"manager","password":"manager-secret"})");
    const auto mgr = HttpTestServer::bearer(managerLogin.answer()["accessToken"].get<std::string>());
    const std::string managerCookie = refreshCookieOf(managerLogin);

    ASSERT_EQ(server.request("POST", "/api/v1/app-users", mgr, R"({"login":"a","newPassword":"pw"})").status, 201);
    // Creating a user revokes the refresh token of the manager who created it. The manager's
    // access token goes on working, as the changes below show.
    EXPECT_EQ(server.request("POST", "/api/v1/auth/refresh", cookie(managerCookie)).status, 401);

    const auto userLogin = server.request("POST", "/api/v1/auth/login", {}, R"({"login":"a","password":"pw"})");
    const qint64 id = userLogin.answer()["user"]["id"].get<qint64>();
    const std::string userCookie = refreshCookieOf(userLogin);
    const std::string path = "/api/v1/app-users/" + std::to_string(id);

    // A change of nothing but the assignments keeps the user's sessions.
    ASSERT_EQ(server.request("PATCH", path, mgr, R"({"login":"a"})").status, 200);
    // The refresh hands out a cookie of its own. The last check uses that newer one, so its
    // refusal comes from the password change and not from reusing this one.
    const auto renewed = server.request("POST", "/api/v1/auth/refresh", cookie(userCookie));
    ASSERT_EQ(renewed.status, 200);

    // Unlike the change before it, a new password ends the user's sessions: even the latest
    // refresh token is refused.
    ASSERT_EQ(server.request("PATCH", path, mgr, R"({"login":"a","newPassword":"other"})").status, 200);
    EXPECT_EQ(server.request("POST", "/api/v1/auth/refresh", cookie(refreshCookieOf(renewed))).status, 401);
}

TEST(UserSettingsRouterTest, PreferencesOfUsersAndManager)
{
    HttpTestServer::Options options;
    // Puts a zoom of 1.5 into the server's configuration, a value that can be told apart in the
    // answers below.
    options.adjustSettings = [](AppRuntimeConfig &c) { c.userUi.worksheetZoom = 1.5; };
    HttpTestServer server(options);
    const AppUserRecord stored = server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    // As for a user stored before preferences existed.
    server.context().databases().main->rawDelete(QStringLiteral("DELETE FROM user_settings WHERE user_id = ?"),
                                                 {stored.id});
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());

    // With no row of their own, the user first gets the configured 1.5. A zoom of 7 is cut to 4.0.
    // The body may hold the preferences directly or under "userUi", and each write replaces them
    // all: after the one for the headers, the zoom is gone. The manager has no user row and works
    // on the configuration file instead, so the user's 4.0 does not show there.
    runHttpCases(server, {
        {"first read takes the file's preferences", "GET", "/api/v1/user-settings", user, "", 200,
         R"({"userUi":{"worksheetZoom":1.5}})"},
        {"zoom clamped", "PATCH", "/api/v1/user-settings", user, R"({"worksheetZoom":7})", 200,
         R"({"userUi":{"worksheetZoom":4.0}})"},
        {"read back", "GET", "/api/v1/user-settings", user, "", 200, R"({"userUi":{"worksheetZoom":4.0}})"},
        {"under userUi", "PATCH", "/api/v1/user-settings", user, R"({"userUi":{"worksheetFreezeHeaders":false}})",
         200, R"({"userUi":{"worksheetFreezeHeaders":false}})"},
        {"manager reads the file", "GET", "/api/v1/user-settings", mgr, "", 200, R"({"userUi":{"worksheetZoom":1.5}})"},
        {"manager writes the file", "PATCH", "/api/v1/user-settings", mgr, R"({"userUi":{"worksheetZoom":2}})", 200,
         R"({"userUi":{"worksheetZoom":2.0}})"},
        {"not an object", "PATCH", "/api/v1/user-settings", user, "7", 400, ""},
    });
    // Loads the configuration from the server's directory again, which proves that the manager's
    // write reached the file and not only memory.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(server.appRoot()).userUi.worksheetZoom, 2.0);
    // The user's row keeps their own last write, untouched by the manager's, and is stored without
    // the "userUi" wrapper.
    EXPECT_EQ(server.context().databases().main->rawQuery(
                  QStringLiteral("SELECT ui_json FROM user_settings WHERE user_id = ?"), {stored.id})
                  .first()
                  .toString(u"ui_json"),
              QStringLiteral(R"({"worksheetFreezeHeaders":false})"));
    const auto created = server.request("POST", "/api/v1/app-users", mgr, R"({"login":"new","newPassword":"pw"})");
    ASSERT_EQ(created.status, 201);
    const auto fresh = HttpTestServer::bearer(server.login(QStringLiteral("new"), QStringLiteral("pw")));
    // A user created after the manager's write starts from the manager's 2.0, not from the 1.5 the
    // server was started with.
    EXPECT_EQ(server.request("GET", "/api/v1/user-settings", fresh).answer(),
              JsonValue::parse(R"({"userUi":{"worksheetZoom":2.0}})"));

    // The write replaces the whole preferences: what the answer says is what
    // the file, the next read and the next new user get.
    EXPECT_EQ(server.request("PATCH", "/api/v1/user-settings", mgr, "{}").answer(),
              JsonValue::parse(R"({"userUi":{}})"));
    EXPECT_EQ(server.request("GET", "/api/v1/user-settings", mgr).answer(), JsonValue::parse(R"({"userUi":{}})"));
    EXPECT_FALSE(loadOrCreateAppRuntimeConfig(server.appRoot()).userUi.hasAnyPreference());
    // The running server's copy must be emptied along with the file.
    EXPECT_FALSE(server.context().configHolder().current().userUi.hasAnyPreference());
    ASSERT_EQ(server.request("POST", "/api/v1/app-users", mgr, R"({"login":"later","newPassword":"pw"})").status, 201);
    const auto later = HttpTestServer::bearer(server.login(QStringLiteral("later"), QStringLiteral("pw")));
    EXPECT_EQ(server.request("GET", "/api/v1/user-settings", later).answer(), JsonValue::parse(R"({"userUi":{}})"));
}

TEST(UsersRouterTest, UsersAreTheSameWhateverYearACallerWorksOn)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    // Moves only the supervisor's session to another year; the manager then creates a user from a
    // session whose year was not changed.
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", boss, R"({"year":2031})").status, 200);
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    ASSERT_EQ(server.request("POST", "/api/v1/app-users", mgr, R"({"login":"late","newPassword":"pw"})").status, 201);

    const JsonValue users = server.request("GET", "/api/v1/app-users", boss).answer()["users"];
    // Stops the test on a wrong count, since the next line reads the second entry. The list is
    // ordered by login, so "boss" comes before "late".
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1]["login"], "late");
    EXPECT_FALSE(server.login(QStringLiteral("late"), QStringLiteral("pw")).empty());
}

TEST(UsersRouterTest, GuardJudgesTheStoredType)
{
    HttpTestServer server;
    const AppUserRecord boss = server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto token = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    // Shows that the token opens the list at first, so the later 403 can only come from the
    // changed type.
    ASSERT_EQ(server.request("GET", "/api/v1/app-users", token).status, 200);

    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    ASSERT_EQ(server.request("PATCH", "/api/v1/app-users/" + std::to_string(boss.id), mgr,
                             R"({"login":"boss","userType":"user"})")
                  .status,
              200);
    // The token still says supervisor; the stored type says otherwise.
    EXPECT_EQ(server.request("GET", "/api/v1/app-users", token).status, 403);
}

// The guards remember stored users between requests; every change through
// these routes reaches the caller's very next request.
TEST(UsersRouterTest, ChangesReachTheGuardsAtOnce)
{
    HttpTestServer server;
    const AppUserRecord anna = server.addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("anna"), QStringLiteral("pw")));
    const std::string path = "/api/v1/app-users/" + std::to_string(anna.id);
    // The same token of anna's is used throughout, issued while she was a plain user. The first
    // row makes the guards look her up as such, so the later 200 shows that the remembered user
    // was renewed. The token also outlives the change of login to "anna.k". After the deletion the
    // answer is 401 and not 403, because there is no longer a user to judge.
    runHttpCases(server, {
        {"a plain user", "GET", "/api/v1/app-users", user, "", 403, ""},
        {"made a supervisor", "PATCH", path, mgr, R"({"login":"anna","userType":"supervisor"})", 200, ""},
        {"rights follow at once", "GET", "/api/v1/app-users", user, "", 200, ""},
        {"an assignment", "PATCH", path, mgr, R"({"login":"anna.k","userType":"supervisor"})", 200, ""},
        {"who am I", "GET", "/api/v1/auth/me", user, "", 200, ""},
        {"deleted", "DELETE", path, mgr, "", 204, ""},
        {"its token is refused", "GET", "/api/v1/session", user, "", 401, R"({"error":"User not found"})"},
        {"and who am I", "GET", "/api/v1/auth/me", user, "", 401, R"({"error":"User not found"})"},
    });
}
