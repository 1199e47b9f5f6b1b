/*
 * Drives the session routes over HTTP and then checks what they leave behind: session rows, the
 * settings file, year directories and open database pairs. A user or supervisor has a session of
 * their own that starts from the global settings, while the service manager's session is those
 * settings. A PATCH only stores the chosen year; the caller's next request makes its databases, so
 * a test that needs a new year on disk sends both before it touches the files. A new server starts
 * in 2025, and each test has its own server.
 */
#include "support/http_test_harness.h"

#include "core/database/sqlite_local_database_factory.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString defaultRoot(const HttpTestServer &server)
{
    // The path is normalised in the same way as the one the server answers with, so the two can be
    // compared as plain strings.
    return normalizeDatabaseStorageRoot(defaultDatabaseStoragePath(server.appRoot()), server.appRoot());
}

// Builds the answer expected from the session routes. The subReport argument is raw JSON, "null"
// or a number such as "3", and goes in without quotes. The last three values are filled in by one
// call, so a percent sign inside a path is not taken for another placeholder.
std::string sessionJson(int year, const QString &root, const char *subReport, const QString &storages)
{
    return QStringLiteral(R"({"year":%1,"activeDatabasePath":"%2","activeSubReportId":%3,"databases":[%4],)"
                          R"("serverClient":{}})")
        .arg(year)
        .arg(root, QLatin1String(subReport), storages)
        .toStdString();
}

// The single storage that a new server has configured. The path goes in without JSON escaping.
QString storageJson(const QString &root)
{
    return QStringLiteral(R"({"title":"Основная база","path":"%1"})").arg(root);
}

} // namespace

// A report level of an existing year, as the report levels' store leaves it.
static void addReportLevel(const QString &root, int year, qint64 id)
{
    // Opens the year's file directly, past the server, so the year's databases must already have
    // been made: the insert needs the sub_reports table.
    auto db = SqliteLocalDatabaseFactory(root + QStringLiteral("/%1/main.db").arg(year)).open();
    db->rawInsert(QStringLiteral("INSERT INTO sub_reports (id, title) VALUES (?, ?)"), {id, QStringLiteral("Уровень")});
    // Closed at once, so the test keeps no connection of its own to a file that the server goes on
    // using.
    db->close();
}

TEST(SessionRouterTest, UserSessionDefaultsPatchesAndValidation)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const QString root = defaultRoot(server);
    const QString storages = storageJson(root);
    // The absolute form of the "elsewhere/./" sent below: a relative path is taken from the
    // application root and its dot segments are removed.
    const QString other = QDir::cleanPath(server.appRoot() + QStringLiteral("/elsewhere"));

    // A supervisor opens 2024 first; its databases then exist for everyone.
    runHttpCases(server, {
        {"a supervisor opens a new year", "PATCH", "/api/v1/session", boss, R"({"year":2024})", 200,
         sessionJson(2024, root, "null", storages)},
        {"its databases are made by the next request", "GET", "/api/v1/session", boss, "", 200, ""},
    });
    // Possible only now, because the GET above has made the 2024 databases. Without this level the
    // patch to level 3 below would be refused.
    addReportLevel(root, 2024, 3);

    // Each row starts from the session the one before it left. The first still answers 2025,
    // because the supervisor's move to 2024 changed only the supervisor's own session. The refused
    // patches store nothing. 2024.9 is cut to 2024, and level 3 is looked up in that new year, not
    // in 2025. A storage outside the configured list is accepted, but the list in the answer stays
    // as it was.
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
        QStringLiteral("SELECT year, active_database_path FROM user_sessions WHERE user_id = (SELECT id FROM users "
                       "WHERE login = 'u')"));
    // The many patches above update one row per user instead of adding new ones. The check also
    // protects the call to first() below.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toInt(u"year"), 2024);
}

// A caller's word alone never makes new files: years out of range, years
// without databases for plain users and report levels that do not exist are
// refused before anything is stored, whoever asks.
TEST(SessionRouterTest, SessionTargetsAreBounded)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    const QString root = defaultRoot(server);
    // Level 7 exists in 2025 only, which the cases below use to show in which year a level is
    // looked up.
    addReportLevel(root, 2025, 7);

    const std::string outOfRange = R"({"error":"year: ожидается год от 1900 до 2200"})";
    const std::string noLevel = R"({"error":"activeSubReportId must name an existing report level"})";
    const std::string notForUsers = R"({"error":"Нет доступа: базы нового года может создать только управляющий"})";
    std::vector<HttpCase> cases;
    // The same requests are sent as a plain user, a supervisor and the manager, because the limits
    // on years and levels hold for all of them. Only a year without databases is answered
    // differently by role.
    for (const auto &caller : {user, boss, mgr}) {
        // 1899 and 2201 lie just outside the range of 1900 to 2200. 2147483647 is the largest
        // 32-bit integer, and 1e300 fits no integer type, so it has to be refused without first
        // being converted to one.
        for (const char *year : {"0", "-5", "1899", "2201", "2147483647", "1e300"})
            cases.push_back({std::string("year ") + year, "PATCH", "/api/v1/session", caller,
                             std::string(R"({"year":)") + year + "}", 400, outOfRange});
        cases.push_back({"a level that does not exist", "PATCH", "/api/v1/session", caller,
                         R"({"activeSubReportId":99})", 400, noLevel});
        // Level 7 exists in 2025 but not in 2031, so it must be looked up in the year of the patch
        // and not in the current one. A plain user is stopped before that by the year itself, with
        // 403; the other two may open the year and fail on the level, with 400.
        cases.push_back({"a level in a year without databases", "PATCH", "/api/v1/session", caller,
                         R"({"year":2031,"activeSubReportId":7})", caller == user ? 403 : 400,
                         caller == user ? notForUsers : noLevel});
        cases.push_back({"an existing level", "PATCH", "/api/v1/session", caller, R"({"activeSubReportId":7})", 200,
                         ""});
        // Takes the level off again, so each caller ends as it began. For the manager this also
        // puts the global settings back.
        cases.push_back({"back to the annual report", "PATCH", "/api/v1/session", caller,
                         R"({"activeSubReportId":null})", 200, ""});
    }
    cases.push_back({"a plain user and a year without databases", "PATCH", "/api/v1/session", user,
                     R"({"year":2030})", 403, notForUsers});
    // All the cases run before the disk is looked at, so the checks below cover the refusals of
    // every caller together.
    runHttpCases(server, cases);

    // Nothing was made for the refused targets: no year directories, no
    // user-data file of a level that does not exist.
    for (const char *year : {"0", "-5", "1899", "2201", "2147483647", "2030", "2031"})
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + QLatin1String(year))) << year;
    // A level's user data is kept in a file named after its id, so a session accepted with level
    // 99 could have left this one.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/2025/data99.db")));
    // The manager's patches write to this file, so the unchanged year shows that none of the
    // refused ones reached it.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(server.appRoot()).year, 2025);

    // A supervisor may open a new year, and its next request creates it.
    runHttpCases(server, {{"a supervisor opens a new year", "PATCH", "/api/v1/session", boss, R"({"year":2030})",
                           200, ""},
                          {"its databases follow", "GET", "/api/v1/session", boss, "", 200, ""}});
    // The file is there only after the GET; the PATCH before it stored the year and nothing more.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/2030/main.db")).isFile());
}

TEST(SessionRouterTest, PatchClosesTheCallersPairs)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    ASSERT_EQ(server.request("GET", "/api/v1/session", user).status, 200);
    // The GET leaves its pair open in the pool, so there is something for the PATCH to close.
    ASSERT_EQ(server.context().databasePool().keys().size(), 1u);
    // The PATCH itself holds a pair while it runs; the pair goes when it ends.
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", user, "{}").status, 200);
    // Even a patch that changes nothing closes the caller's pairs.
    EXPECT_TRUE(server.context().databasePool().keys().empty());
}

TEST(SessionRouterTest, ManagerSessionIsTheSettingsFile)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", mgr, R"({"year":2030})").status, 200);
    // This request makes the 2030 databases, without which the report level could not be added.
    ASSERT_EQ(server.request("GET", "/api/v1/session", mgr).status, 200);
    addReportLevel(defaultRoot(server), 2030, 4);
    const auto r = server.request("PATCH", "/api/v1/session", mgr, R"({"activeSubReportId":4})");
    ASSERT_EQ(r.status, 200) << r.body;
    // Read from disk again, so the values checked below are those that were really saved. The
    // check on the config holder further down covers the copy in memory, which has to follow the
    // file.
    const AppRuntimeConfig file = loadOrCreateAppRuntimeConfig(server.appRoot());
    EXPECT_EQ(file.year, 2030);
    EXPECT_EQ(file.activeSubReportId, 4);
    EXPECT_EQ(file.activeDatabasePath, defaultRoot(server));
    EXPECT_EQ(server.context().configHolder().current().year, 2030);

    // Users without a row take their first values from the new global settings.
    server.addUser(QStringLiteral("late"), QStringLiteral("pw"));
    // The session is first read after the manager's change, so it starts in 2030 and not in 2025.
    // A user whose session was already stored would keep the earlier year.
    const auto late = HttpTestServer::bearer(server.login(QStringLiteral("late"), QStringLiteral("pw")));
    EXPECT_EQ(server.request("GET", "/api/v1/session", late).answer()["year"], 2030);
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
    // The sessions are read in the order the users were added, so the first user's pair is the
    // oldest when the eleventh needs room.
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(server.request("GET", "/api/v1/session", callers[i]).status, 200);
    const auto keys = server.context().databasePool().keys();
    // The pool keeps ten pairs at most, so eleven callers leave ten.
    ASSERT_EQ(keys.size(), 10u);
    // A key starts with "u" and the user's id, up to the first '|'. The whole part is compared, so
    // with a first id of 1 a key of user 11 is not mistaken for it.
    for (const std::string &k : keys)
        EXPECT_NE(k.substr(0, k.find('|')), "u" + std::to_string(firstId)) << "the first caller's pair is gone";
}

// The years with databases in the caller's storage, for every caller with a
// token (the client asks before opening a year that would start empty).
TEST(SessionRouterTest, YearsOfTheStorageForEveryCaller)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto manager = HttpTestServer::bearer(server.loginAsManager());
    // The rows depend on their order: 2027 is listed only after the supervisor's PATCH and the GET
    // that makes its databases. The plain user then sees it too, without having opened it, because
    // the list goes by the storage and not by the caller's own session.
    runHttpCases(server, {
        {"no token", "GET", "/api/v1/session/years", {}, "", 401, ""},
        {"a plain user", "GET", "/api/v1/session/years", user, "", 200, R"({"years":[2025]})"},
        {"a supervisor", "GET", "/api/v1/session/years", boss, "", 200, R"({"years":[2025]})"},
        {"the service manager", "GET", "/api/v1/session/years", manager, "", 200, R"({"years":[2025]})"},
        {"a supervisor opens 2027", "PATCH", "/api/v1/session", boss, R"({"year":2027})", 200, ""},
        {"its databases come with the next request", "GET", "/api/v1/session", boss, "", 200, ""},
        {"now listed", "GET", "/api/v1/session/years", user, "", 200, R"({"years":[2025,2027]})"},
    });
}

// The session and me answers are kept between requests: each read after a
// change of the caller's session, of the global settings or of the user's
// record answers the new state, never the one read before it.
TEST(SessionRouterTest, KeptAnswersFollowEveryChange)
{
    HttpTestServer server;
    const AppUserRecord u = server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("u"), QStringLiteral("pw")));
    const auto year = [&](const httplib::Headers &who) {
        return server.request("GET", "/api/v1/session", who).answer()["year"].get<int>();
    };
    // Sends a new request on each call, always with the same access token.
    const auto me = [&] { return server.request("GET", "/api/v1/auth/me", user).answer()["user"]; };
    // These first reads fill the kept answers; without them the checks below could not catch an
    // outdated one.
    EXPECT_EQ(year(mgr), 2025);
    EXPECT_EQ(year(user), 2025);
    EXPECT_EQ(me()["userType"], "user");

    ASSERT_EQ(server.request("PATCH", "/api/v1/session", mgr, R"({"year":2030})").status, 200);
    EXPECT_EQ(year(mgr), 2030) << "the global settings changed";
    // The user's session was stored by the first read above, so it no longer follows the global
    // settings.
    EXPECT_EQ(year(user), 2025) << "the user's own session stays";
    // A plain user may choose 2030 only because the manager's read just above has made its
    // databases; without it this would be a 403.
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", user, R"({"year":2030})").status, 200);
    EXPECT_EQ(year(user), 2030) << "the user's session changed";
    // The settings are now equal to the first ones but differ from those last read, so the answer
    // kept for 2030 must not be given again.
    ASSERT_EQ(server.request("PATCH", "/api/v1/session", mgr, R"({"year":2025})").status, 200);
    EXPECT_EQ(year(mgr), 2025) << "back to settings equal to the first ones";
    EXPECT_EQ(year(user), 2030);

    const std::string path = "/api/v1/app-users/" + std::to_string(u.id);
    ASSERT_EQ(server.request("PATCH", path, mgr, R"({"login":"u","userType":"supervisor"})").status, 200);
    // The token was issued while the user was a plain one, so the new type can only come from the
    // user's record.
    EXPECT_EQ(me()["userType"], "supervisor");
    EXPECT_EQ(me()["login"], "u");
}
