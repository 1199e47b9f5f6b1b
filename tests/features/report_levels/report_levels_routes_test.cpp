/*
 * Exercises the /sub-reports routes over HTTP against a test server whose root holds an empty 2025
 * year. The fixture logs in three callers, a plain user, a supervisor and a manager, and keeps
 * their headers. The call helper and those built on it speak as the supervisor, while checks on
 * rights pass headers to the server directly. Where an answer alone proves too little, the tests
 * look behind the routes, at the main database and at the data file each level has on disk.
 */
#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The test framework builds a new fixture for each test, so the server, its users and the levels
// made in one test are not seen by the next.
class ReportLevelsRoutesTest : public ::testing::Test {
protected:
    // Static because it is called while the server member is being initialised, before the fixture
    // is complete.
    static HttpTestServer::Options options()
    {
        HttpTestServer::Options o;
        // The year is closed again at once, so that the fixture keeps no database handle of its
        // own beside the server's.
        o.prepareRoot = [](const QString &root) {
            FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
            year.close();
        };
        return o;
    }

    // Users must be added before they can log in. The headers are stored once here because nearly
    // every request needs one of them.
    void SetUp() override
    {
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        user = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        supervisor = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }

    // Takes the path without the /api/v1 prefix and always acts as the supervisor. Code that calls
    // the server directly has to add the prefix itself.
    HttpTestServer::Result call(const std::string &method, const std::string &path, const std::string &body = {})
    {
        return server.request(method, "/api/v1" + path, supervisor, body);
    }
    // The title is pasted into the JSON as it is, so it must not hold quotes or backslashes. A
    // failed creation is reported but does not stop the test; an answer without an id then yields
    // 0.
    qint64 create(const std::string &title)
    {
        const HttpTestServer::Result r = call("POST", "/sub-reports", R"({"title":")" + title + R"("})");
        EXPECT_EQ(r.status, 201) << r.body;
        return r.answer().value("id", qint64(0));
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        const JsonValue list = call("GET", "/sub-reports").answer();
        // Keeps the order in which the route lists the levels, which the tests on moving rely on.
        for (const JsonValue &e : list["items"].elements())
            out.push_back(e["title"].get<std::string>());
        return out;
    }
    // A level's file is named by its id, so level 7 is kept in data7.db.
    QString levelFile(qint64 id) const
    {
        return server.appRoot() + QStringLiteral("/database/2025/data%1.db").arg(id);
    }

    HttpTestServer server{options()};
    httplib::Headers user, supervisor, manager;
};

} // namespace

TEST_F(ReportLevelsRoutesTest, RightsTable)
{
    // The changing requests are chosen to fail for a permitted caller as well, with a blank title
    // or an unknown level 999. A 400 or 404 therefore shows that the caller got past the check of
    // rights, and nothing is altered between the cases.
    const struct {
        std::string method, path, body;
        int allowed; // the status of a caller who may
        bool changes;
    } routes[] = {
        {"GET", "/sub-reports", "", 200, false},
        {"POST", "/sub-reports", R"({"title":"  "})", 400, true},
        {"PATCH", "/sub-reports/999", "{}", 404, true},
        {"DELETE", "/sub-reports/999", "", 404, true},
        {"POST", "/sub-reports/999/sum", R"({"sourceIds":[1]})", 404, true},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.method + " " + r.path);
        // Without a login even the reading route answers 401.
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, {}, r.body).status, 401);
        const HttpTestServer::Result plain = server.request(r.method, "/api/v1" + r.path, user, r.body);
        // A plain user gets 403 instead of the 404 or 400 a supervisor sees, so rights are decided
        // before the level is looked up or the title is checked.
        EXPECT_EQ(plain.status, r.changes ? 403 : r.allowed);
        if (r.changes) {
            EXPECT_EQ(plain.answer(), JsonValue::parse(R"({"error":"Нет доступа: действие доступно только управляющему"})"));
        }
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, supervisor, r.body).status, r.allowed);
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, manager, r.body).status, r.allowed);
    }
    // A refused change changed nothing; the plain user still reads the list.
    create("Городской");
    const std::string id = std::to_string(call("GET", "/sub-reports").answer()["items"][0]["id"].get<qint64>());
    // The title is valid and the id exists this time, so the caller's rights are the one reason
    // left to refuse.
    EXPECT_EQ(server.request("POST", "/api/v1/sub-reports", user, R"({"title":"Чужой"})").status, 403);
    EXPECT_EQ(server.request("PATCH", "/api/v1/sub-reports/" + id, user, R"({"title":"Чужой"})").status, 403);
    EXPECT_EQ(server.request("DELETE", "/api/v1/sub-reports/" + id, user).status, 403);
    const HttpTestServer::Result listed = server.request("GET", "/api/v1/sub-reports", user);
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.answer()["items"].size(), 1u);
    EXPECT_EQ(listed.answer()["items"][0]["title"], "Городской");
}

TEST_F(ReportLevelsRoutesTest, CreateMakesTheLevelsDataFile)
{
    const HttpTestServer::Result r = call("POST", "/sub-reports", R"({"title":"  Городской "})");
    ASSERT_EQ(r.status, 201);
    const qint64 id = r.answer()["id"].get<qint64>();
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"id":)" + std::to_string(id) + R"(,"title":"Городской","sort":0})"));
    ASSERT_TRUE(QFile::exists(levelFile(id)));
    auto db = openUserFormDataDatabase(levelFile(id), false);
    // Both tables must be there from the start; two rows found means both names exist.
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('data', 'summary_data')"))
                  .size(),
              2);
    db->close();
}

TEST_F(ReportLevelsRoutesTest, CreateUndoesTheLevelWhenItsFileCannotBeMade)
{
    // The id is needed to foresee the next one: the test relies on ids growing by one, so after
    // level 1 the blocked name is data2.db.
    const qint64 first = create("Городской");
    // The next level's file name is taken by a directory.
    ASSERT_TRUE(QDir().mkpath(levelFile(first + 1)));
    const HttpTestServer::Result r = call("POST", "/sub-reports", R"({"title":"Районный"})");
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.answer()["error"].get<std::string>().starts_with("Не удалось создать файл данных: ")) << r.body;
    EXPECT_EQ(titles(), std::vector<std::string>{"Городской"});
    // Reads the table itself, because the list route leaves out deleted levels. A count of 1 shows
    // that the failed level's row was removed and not merely marked as deleted.
    const SqlRows rows = server.context().databases().main->rawQuery(QStringLiteral("SELECT id FROM sub_reports"));
    EXPECT_EQ(rows.size(), 1);
}

TEST_F(ReportLevelsRoutesTest, TitleRules)
{
    // This level is deleted before the cases run, so that its title can be used again and its id
    // stands for a level that is gone.
    const qint64 gone = create("Старый");
    call("DELETE", "/sub-reports/" + std::to_string(gone));
    const qint64 a = create("Городской");
    const std::string path = "/api/v1/sub-reports";
    const std::string level = path + "/" + std::to_string(a);
    // The cases depend on their order: "городской" is accepted as a new title because letter case
    // counts, and the later rename to it collides with that very level. The last case shows which
    // check wins when both fail: a title in use gives 409 even though the level is unknown.
    runHttpCases(server, {
        {"blanks around a title in use", "POST", path, supervisor, R"({"title":" Городской "})", 409,
         R"({"error":"Подотчёт с таким названием уже существует"})"},
        {"no title", "POST", path, supervisor, "{}", 400, R"({"error":"title is required"})"},
        {"null title", "POST", path, supervisor, R"({"title":null})", 400, R"({"error":"title is required"})"},
        {"title not a text", "POST", path, supervisor, R"({"title":5})", 400, R"({"error":"title: ожидается строка"})"},
        {"body not JSON", "POST", path, supervisor, "{", 400, ""},
        {"body not an object", "POST", path, supervisor, "[1]", 400, ""},
        {"other case", "POST", path, supervisor, R"({"title":"городской"})", 201, ""},
        {"title of a deleted level", "POST", path, supervisor, R"({"title":"Старый"})", 201, ""},
        {"rename blank", "PATCH", level, supervisor, R"({"title":"  "})", 400,
         R"({"error":"title must be non-empty"})"},
        {"rename null", "PATCH", level, supervisor, R"({"title":null})", 400,
         R"({"error":"title must be non-empty"})"},
        {"rename to another's title", "PATCH", level, supervisor, R"({"title":"городской"})", 409,
         R"({"error":"Подотчёт с таким названием уже существует"})"},
        {"rename to its own title", "PATCH", level, supervisor, R"({"title":" Городской"})", 200, ""},
        {"bad id", "PATCH", path + "/x", supervisor, "{}", 400, R"({"error":"Invalid id"})"},
        {"hex id", "DELETE", path + "/0x1", supervisor, "", 400, R"({"error":"Invalid id"})"},
        {"deleted level", "PATCH", path + "/" + std::to_string(gone), supervisor, "{}", 404,
         R"({"error":"Not found"})"},
        // A title or a move for a level that is not there: the route's
        // words, and nothing changes.
        {"rename a deleted level", "PATCH", path + "/" + std::to_string(gone), supervisor, R"({"title":"Новый"})",
         404, R"({"error":"Not found"})"},
        {"rename an unknown level", "PATCH", path + "/987654", supervisor, R"({"title":"Новый"})", 404,
         R"({"error":"Not found"})"},
        {"move an unknown level", "PATCH", path + "/987654", supervisor, R"({"move":"up"})", 404,
         R"({"error":"Not found"})"},
        {"rename an unknown level to a title in use", "PATCH", path + "/987654", supervisor,
         R"({"title":"Городской"})", 409, R"({"error":"Подотчёт с таким названием уже существует"})"},
    });
    // The deleted level's row is still in the table, so its old title can be read to prove that
    // the refused rename wrote nothing.
    EXPECT_EQ(server.context()
                  .databases()
                  .main->rawQuery(QStringLiteral("SELECT title FROM sub_reports WHERE id = ?"), {gone})
                  .first()
                  .toString("title"),
              QStringLiteral("Старый"));
    // A rename trims blanks just as creation does.
    const HttpTestServer::Result renamed = call("PATCH", "/sub-reports/" + std::to_string(a), R"({"title":" Областной "})");
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.answer()["title"], "Областной");
}

TEST_F(ReportLevelsRoutesTest, MovesAndDeletion)
{
    const qint64 a = create("А");
    const qint64 b = create("Б");
    const std::string first = "/sub-reports/" + std::to_string(a);
    const std::string second = "/sub-reports/" + std::to_string(b);

    // Moving the first level up is not an error: the answer is 200 and the position stays 0.
    const HttpTestServer::Result unchanged = call("PATCH", first, R"({"move":"up"})");
    EXPECT_EQ(unchanged.status, 200);
    EXPECT_EQ(unchanged.answer()["sort"], 0);
    EXPECT_EQ(call("PATCH", second, R"({"move":"down"})").answer()["sort"], 1);
    // An unknown direction is passed over in the same way, without a 400.
    EXPECT_EQ(call("PATCH", second, R"({"move":"sideways"})").answer()["sort"], 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"А", "Б"}));

    // Title first, then the move, in one request.
    const HttpTestServer::Result both = call("PATCH", second, R"({"title":"В","move":"up"})");
    // "Б" becomes "В" and goes from position 1 to 0, which pushes "А" down; the answer already
    // holds both changes.
    EXPECT_EQ(both.answer(), JsonValue::parse(R"({"id":)" + std::to_string(b) + R"(,"title":"В","sort":0})"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"В", "А"}));

    const HttpTestServer::Result deleted = call("DELETE", first);
    EXPECT_EQ(deleted.status, 204);
    EXPECT_TRUE(deleted.body.empty());
    EXPECT_EQ(titles(), std::vector<std::string>{"В"});
    EXPECT_TRUE(QFile::exists(levelFile(a))) << "a deleted level keeps its data file";
    // Even an empty change is answered with 404 once the level is deleted.
    EXPECT_EQ(call("PATCH", first, "{}").status, 404);
}

TEST_F(ReportLevelsRoutesTest, SumsLevelsIntoAnother)
{
    const qint64 a = create("А");
    const qint64 b = create("Б");
    const qint64 target = create("Итог");
    // Writes straight into a level's file, since no route here enters figures. The first five
    // values are the same for every level, so the rows meet in the sum. The file is closed before
    // the server works on it.
    const auto put = [&](qint64 level, double value) {
        auto db = openUserFormDataDatabase(levelFile(level), false);
        db->execute(QStringLiteral("INSERT INTO \"data\" VALUES (1, 2025, 10, 3, 1, ?)"), {value});
        db->close();
    };
    put(a, 1.5);
    put(b, 2.25);
    const std::string path = "/sub-reports/" + std::to_string(target) + "/sum";
    const std::string sources = R"({"sourceIds":[)" + std::to_string(a) + "," + std::to_string(b) + "]}";
    EXPECT_EQ(call("POST", path, sources).status, 204);
    auto db = openUserFormDataDatabase(levelFile(target), false);
    const SqlRows rows = db->rawQuery(QStringLiteral("SELECT data FROM \"data\""));
    db->close();
    // Equal leading values must give one combined row, not one per source. The sum is 1.5 + 2.25 =
    // 3.75; these fractions are exact in binary, so plain equality holds.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("data").toDouble(), 1.5 + 2.25);

    // The refusals name the argument at fault, and a target found among its own sources is also
    // reported by its id.
    runHttpCases(server, {
        {"no sources", "POST", "/api/v1" + path, supervisor, R"({"sourceIds":[]})", 400,
         R"({"error":"sourceIds: Нет подотчётов-источников"})"},
        {"target among sources", "POST", "/api/v1" + path, supervisor,
         R"({"sourceIds":[)" + std::to_string(target) + "]}", 400,
         R"({"error":"targetId: Целевой подотчёт не должен быть среди источников: )" + std::to_string(target) + R"("})"},
        {"sources not integers", "POST", "/api/v1" + path, supervisor, R"({"sourceIds":["a"]})", 400, ""},
    });
}
