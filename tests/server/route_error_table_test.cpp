// The rights-and-errors table over every mounted route, taken from the
// server's own route table, so a route added later is in it at once: the
// same mistake gets the same status on every route, and none of the refused
// requests writes anything to the year.
#include "server_root/api_routes.h"
#include "server/server_context.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

// Routes that read no JSON body: a malformed body is not theirs to refuse.
// A route that takes a JSON body does not belong here.
const std::set<std::string> kWithoutJsonBody = {
    "POST /api/v1/auth/refresh",
    "POST /api/v1/auth/logout",
    "POST /api/v1/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/recalculate",
    "POST /api/v1/form-data-entry/summary-reports/<summaryReportId>/forms/<formId>/recalculate",
};

// The content of every table of a database, a digest per table.
std::map<std::string, QByteArray> contentDigest(LocalDatabase &db)
{
    std::map<std::string, QByteArray> out;
    // Names that begin with sqlite_ belong to SQLite's own bookkeeping. They are left out, so a
    // counter moved in sqlite_sequence is not taken for a write.
    const SqlRows tables = db.rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
        {});
    for (const SqlRow &table : tables) {
        const QString name = table.toString("name");
        // One hash per table rather than one for the database, so that a difference can be
        // reported by the table's name.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QStringList lines;
        for (const SqlRow &row : db.rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(name), {})) {
            QString line;
            // Each value is closed by U+001F, so that the columns ab, c and the columns a, bc give
            // different lines.
            for (const QVariant &value : row.values())
                line += value.toString() + QChar(0x1F);
            lines << line;
        }
        // The SELECT has no ORDER BY, so the rows may come in any order; sorting makes the digest
        // depend on content alone. Equal rows are all kept, so one copy more or fewer still
        // changes it.
        lines.sort();
        for (const QString &line : lines)
            hash.addData(line.toUtf8());
        out[name.toStdString()] = hash.result();
    }
    return out;
}

// The tables whose content differs.
std::string changedTables(const std::map<std::string, QByteArray> &a, const std::map<std::string, QByteArray> &b)
{
    // Walks the tables of a, so the earlier snapshot goes first; a table that is gone from b
    // counts as changed. The names come back each followed by a blank, and an empty result means
    // that nothing differs, which is what the tests compare with.
    std::string out;
    for (const auto &[name, digest] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != digest)
            out += name + " ";
    }
    return out;
}

// The form data routes' failures in the words of their wire protocol, as
// their route table gives them.
const std::set<std::string> kFormDataEntryWireTexts = {
    "Invalid administration id",
    "Invalid tableId",
    "hospitalId query parameter is required",
    "formName and tableName query parameters are required",
    "Table not found",
    "Invalid summaryReportId or tableId",
    "Invalid summaryReportId or formId",
    "kind, gridCol and gridRow query parameters are required",
    "Breakdown not available",
};

// An answer's error text is the program's own Russian text, not a
// library's or a developer's English one.
bool saysItInRussian(const std::string &error)
{
    // The wire texts are English and would fail the letter test below, so they are accepted first,
    // and only on an exact match.
    if (kFormDataEntryWireTexts.count(error) > 0)
        return true;
    // One letter of the Cyrillic block, U+0400 to U+04FF, is enough, because Russian texts here
    // also carry key names: "formName: ожидается строка" passes. A mixed text such as an English
    // prefix before a Russian message passes as well, so callers that forbid a prefix must look
    // for it themselves.
    for (const QChar c : QString::fromStdString(error))
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The texts the routes answer in the words of the wire protocol, as the
// route tables give them: these stand as written; every other failure text
// is the program's own Russian one.
const std::set<std::string> kWireTexts = {
    "Invalid id",
    "Invalid formId",
    "Invalid tableId",
    "Not found",
    "JSON body must be an object",
    "login is required",
    "login is reserved",
    "login already exists",
    "orderedIds is required",
    "orderedIds must be a list of integers",
    "orderedIds must list each form once",
    "orderedIds must match existing forms",
    "formName and title are required",
    "tableName and title are required",
    "formId is required in body",
    "content is required",
    "rowIndex and colIndex query params are required",
    "title is required",
    "title must be non-empty",
    "referenceText is required",
    "type is required",
    "type must be non-empty string",
    "nodes must be array",
    "ids must be array",
    "type and axisIndex query parameters are required",
    "row and column query parameters are required",
    "year must be integer",
    "activeDatabasePath must be string or null",
    "activeSubReportId must be integer or null",
};

// Joins both lists of wire texts with the test for Russian. An answer that has no error text at
// all is not accepted, as it is in neither list and has no letters.
bool isOwnText(const std::string &error)
{
    return saysItInRussian(error) || kWireTexts.count(error) > 0;
}

// Every query parameter a route of the table reads, so that a probe is not
// refused for a missing one before its path is looked at.
const char kAllQueryParameters[] = "?hospitalId=1&year=2025&formName=%D0%A430&tableName=(1000)&kind=row&gridCol=1"
                                   "&gridRow=1&type=row&axisIndex=1&row=1&column=1&rowIndex=1&colIndex=1";

// Puts the same value in place of every parameter of a route pattern: /forms/<id>/tables/<tableId>
// with 9 becomes /forms/9/tables/9. A pattern without parameters comes back unchanged. Each
// opening bracket must have its closing one, since the search goes on right behind it.
std::string withParams(const std::string &pattern, const std::string &value)
{
    std::string out;
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('<', at);
        if (open == std::string::npos) {
            out += pattern.substr(at);
            break;
        }
        const size_t close = pattern.find('>', open);
        // Copies the text between the last parameter and this one, then the value; the name in the
        // brackets is dropped.
        out += pattern.substr(at, open - at) + value;
        at = close + 1;
    }
    return out;
}

// Gives each test a server working on a fresh fixture year, a supervisor and a plain user who are
// both logged in, and the server's list of routes. A test takes snapshot() before and after its
// requests and passes both to changedTables to prove that nothing was written.
class RouteErrorTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpTestServer::Options options;
        // Shared by the two callbacks below: prepareRoot stores the path and adjustSettings reads
        // it, so the first must run before the second. Each lambda holds its own reference to the
        // string, so it does not depend on this function's locals.
        auto root = std::make_shared<QString>();
        options.prepareRoot = [this, root](const QString &appRoot) {
            *root = QDir(appRoot).filePath(QStringLiteral("database"));
            // The year is created inside the callback, because the server's root folder is known
            // only there. From then on year holds a value, which snapshot() and the tests rely on.
            year.emplace(FixtureYear::create(QDir(*root).filePath(QStringLiteral("2025")), 2025));
        };
        options.adjustSettings = [root](AppRuntimeConfig &config) {
            // The storage folder and the active path are both the fixture's parent folder, so that
            // the server's requests and snapshot() look at the same databases.
            config.databases = {DatabaseStorageEntry{QStringLiteral("Тестовое хранилище"), *root}};
            config.activeDatabasePath = *root;
        };
        server = std::make_unique<HttpTestServer>(options);
        manager = HttpTestServer::bearer(server->loginAsManager());
        // A user without supervisor rights, for the probes that expect 403. The constraint and
        // failure text tests also rely on this login being taken when they try PLAIN.
        server->addUser(QStringLiteral("plain"), QStringLiteral("plain-secret"));
        plain = HttpTestServer::bearer(server->login(QStringLiteral("plain"), QStringLiteral("plain-secret")));
        // The first request of a caller opens its working session; done here,
        // it is not taken for a write of a refused request.
        for (const auto &caller : {manager, plain})
            ASSERT_EQ(server->request("GET", "/api/v1/medical-types/tree", caller).status, 200);
        // Read from a handler built on the same context, so that no list of routes has to be kept
        // here by hand.
        routes = createApiHandler(server->context())->routes().listRoutes();
    }

    // Both databases of the working year, as they are now.
    std::map<std::string, QByteArray> snapshot()
    {
        std::map<std::string, QByteArray> out = contentDigest(year->main());
        // The prefix keeps the two databases apart in one map: a table name that occurs in both
        // would otherwise overwrite the first digest, and a write to the main database could go
        // unnoticed.
        for (const auto &[name, digest] : contentDigest(year->userData()))
            out["data:" + name] = digest;
        return out;
    }

    // Declared before server and so destroyed after it, since members go in reverse order. It is
    // optional because it can be filled only while the server is being set up.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    httplib::Headers manager;
    httplib::Headers plain;
    std::vector<ApiRouteTable::Listed> routes;
};

// Sends every listed route the same mistakes in the order the server checks them: no token, too
// few rights, then a body that is malformed or no object. Rights are probed on all guarded routes,
// bodies only on the routes that read one.
TEST_F(RouteErrorTableTest, EveryMountedRouteAnswersTheSameMistakeAlikeAndWritesNothing)
{
    // Without a lower bound an empty or shortened route list would let the loop pass without
    // testing anything. The count of body routes at the end guards the filter inside the loop in
    // the same way.
    ASSERT_GT(routes.size(), 100u);
    auto before = snapshot();
    int bodyRoutes = 0;
    for (const ApiRouteTable::Listed &route : routes) {
        const std::string name = route.method + " " + route.path;
        SCOPED_TRACE(name);
        const bool hasParams = route.path.find('<') != std::string::npos;
        const std::string path = withParams(route.path, "987654321");
        // Rights: no token, then a plain user on a supervisor's route.
        if (route.guard != RouteGuard::publicRoute) {
            // The body is valid JSON, so that the refusal can only be about the missing token. The
            // same holds for the plain user's request below.
            EXPECT_EQ(server->request(route.method, path, {}, "{}").status, 401);
            if (route.guard == RouteGuard::supervisor) {
                EXPECT_EQ(server->request(route.method, path, plain, "{}").status, 403);
            }
        }
        // Decided by method alone, so GET and DELETE routes get the rights probes and nothing more
        // here.
        const bool readsBody = route.method == "POST" || route.method == "PUT" || route.method == "PATCH";
        // Leaves before the snapshot is taken. As before is not renewed either, a write caused by
        // this route's rights probes would be reported under the next route that reads a body.
        if (!readsBody || kWithoutJsonBody.count(name))
            continue;
        ++bodyRoutes;
        // Malformed JSON, and JSON that is no object. An id of the path may
        // be looked up first; either way the answer comes before a write.
        for (const char *body : {"{\"a\":", "[1,2]", "\"text\""}) {
            SCOPED_TRACE(body);
            // Sent as the manager, whose rights suffice on supervisor routes, so that the request
            // gets past the guard and meets the check of the body.
            const auto answer = server->request(route.method, path, manager, body);
            if (hasParams)
                EXPECT_TRUE(answer.status == 400 || answer.status == 404) << answer.status << " " << answer.body;
            else
                EXPECT_EQ(answer.status, 400) << answer.body;
            const JsonValue json = answer.answer();
            EXPECT_TRUE(json.is_object() && json.contains("error")) << answer.body;
            // Looked for separately, because isOwnText accepts any text with a Russian letter in
            // it and would let such an English prefix pass. These checks cover the whole body, not
            // just the error key.
            EXPECT_EQ(answer.body.find("Invalid argument"), std::string::npos) << answer.body;
            EXPECT_EQ(answer.body.find("Bad state"), std::string::npos) << answer.body;
            // value() throws on JSON that is no object, so the type is tested first; the
            // expectation above has then already recorded the failure, and the loop goes on.
            const std::string error = json.is_object() ? json.value("error", std::string()) : std::string();
            EXPECT_TRUE(isOwnText(error)) << answer.body;
            // Fragments typical of a JSON parser's own messages. They are sought in the error text
            // even if it also holds Russian, as a library's words could be appended to our own.
            for (const char *library : {"parse error", "syntax error", "json.exception", "unexpected"})
                EXPECT_EQ(error.find(library), std::string::npos) << answer.body;
        }
        // One snapshot after the three bodies, since hashing both databases is the costly part; a
        // difference therefore names the route but not the body.
        const auto after = snapshot();
        EXPECT_EQ(changedTables(before, after), "") << "a refused request wrote to the year";
        // Starting the next round from the new state reports a write once, at the route that made
        // it, and not again at each later route.
        before = after;
    }
    EXPECT_GT(bodyRoutes, 50);
}

// Complements the test of bad bodies: here the request is well formed as far as possible and only
// the id in the path is wrong, so what is probed is the lookup of the record.
TEST_F(RouteErrorTableTest, AnUnknownIdOfThePathIsNotFoundAndWritesNothing)
{
    auto before = snapshot();
    int probed = 0;
    for (const ApiRouteTable::Listed &route : routes) {
        // A route without a parameter has no id that could be unknown.
        if (route.path.find('<') == std::string::npos)
            continue;
        const std::string name = route.method + " " + route.path;
        SCOPED_TRACE(name);
        ++probed;
        // The routes of kWithoutJsonBody are taken out here, unlike by method alone: the
        // recalculate routes are POST, yet they get no body and must answer 404 like a GET.
        const bool readsBody = (route.method == "POST" || route.method == "PUT" || route.method == "PATCH")
                               && !kWithoutJsonBody.count(name);
        // With every query parameter present, a 400 for a missing one cannot hide whether the id
        // was looked up. A route is sent parameters it does not read, too.
        const auto answer = server->request(route.method, withParams(route.path, "987654321") + kAllQueryParameters,
                                            manager, readsBody ? "{}" : "");
        EXPECT_LT(answer.status, 500) << answer.body;
        if (readsBody) {
            // An empty body may be refused for its missing keys before the
            // id is looked up; it is never taken.
            EXPECT_TRUE(answer.status == 404 || answer.status == 400) << answer.status << " " << answer.body;
        } else {
            // Nothing but the id can be wrong for such a route, so 400 is not accepted here as it
            // is for routes that read a body.
            EXPECT_EQ(answer.status, 404) << answer.body;
        }
        // A refusal must also be JSON with a text of our own. The is_object test stands first
        // because value() would throw on anything else.
        if (answer.status >= 400) {
            const JsonValue json = answer.answer();
            EXPECT_TRUE(json.is_object() && isOwnText(json.value("error", std::string()))) << answer.body;
            EXPECT_EQ(answer.body.find("SQL:"), std::string::npos) << answer.body;
        }
        const auto after = snapshot();
        EXPECT_EQ(changedTables(before, after), "") << "a request for an unknown id wrote to the year";
        before = after;
    }
    // Guards against a path format in which the bracket test finds no parameters and the loop
    // skips every route.
    EXPECT_GT(probed, 40);
}

TEST_F(RouteErrorTableTest, NamedMistakesOfSeveralGroupsAnswerAlike)
{
    // The new name is valid and only the switch is wrong. The request must be refused whole: a
    // rename stored before the switch is checked would show in the snapshot.
    const std::string manyTypes = R"({"type":"Другое","inheritFormsFromParent":"да"})";
    // The id of a type that exists, so that the 400 comes from the body and not from a failed
    // lookup.
    const std::string typePath = "/api/v1/medical-types/" + std::to_string(year->ids().typeClinics);
    const auto before = snapshot();
    const struct {
        const char *name;
        const char *method;
        std::string path;
        std::string body;
        int status;
        const char *error; // empty: not compared
    } cases[] = {
        {"form name of the wrong type", "POST", "/api/v1/report-forms", R"({"formName":5,"title":"Т"})", 400,
         "formName: ожидается строка"},
        {"form without a name", "POST", "/api/v1/report-forms", R"({"title":"Т"})", 400, ""},
        {"level title of the wrong type", "POST", "/api/v1/sub-reports", R"({"title":5})", 400,
         "title: ожидается строка"},
        {"reference of the wrong type", "POST", "/api/v1/formula/decode", R"({"referenceText":12})", 400,
         "referenceText: ожидается строка"},
        {"type under an unknown parent", "POST", "/api/v1/medical-types", R"({"type":"x","parentId":987654})", 409,
         ""},
        {"rename with an ill-typed switch", "PATCH", typePath, manyTypes, 400,
         "inheritFormsFromParent: ожидается логическое значение"},
        {"unknown form", "PATCH", "/api/v1/report-forms/987654", R"({"title":"Т"})", 404, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = server->request(c.method, c.path, manager, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // The pointer is not null in any row, so its first character tells whether there is a text
        // to compare.
        if (*c.error) {
            EXPECT_EQ(answer.answer().value("error", std::string()), c.error) << answer.body;
        }
        EXPECT_EQ(answer.body.find("SQL:"), std::string::npos) << answer.body;
    }
    // One comparison for the whole table: it names the table that changed but not the case that
    // did it. It has to come before the requests below, which write on purpose.
    EXPECT_EQ(changedTables(before, snapshot()), "");

    // A duplicate form name is a conflict, and its answer names no statement.
    const auto first = server->request("POST", "/api/v1/report-forms", manager, R"({"formName":"Ф500","title":"Т"})");
    // Must succeed, or the second request would have nothing to clash with and its status would
    // prove nothing.
    ASSERT_EQ(first.status, 201) << first.body;
    const auto again = server->request("POST", "/api/v1/report-forms", manager, R"({"formName":"Ф500","title":"Т"})");
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(again.body.find("SQL:"), std::string::npos) << again.body;
    EXPECT_EQ(again.body.find("INSERT"), std::string::npos) << again.body;
}

} // namespace

namespace {

// The constraint column of the table: on each route group that can meet
// one, a unique-name clash and a write that names a record that is not there
// (a foreign key) answer 409 with our own Russian text, name no statement,
// table or column, and write nothing.
TEST_F(RouteErrorTableTest, ConstraintFailuresAreConflictsAndWriteNothing)
{
    const auto &ids = year->ids();
    const auto id = [](qint64 v) { return std::to_string(v); };
    // A level to clash with.
    ASSERT_EQ(server->request("POST", "/api/v1/sub-reports", manager, R"({"title":"Городской"})").status, 201);
    // Some rows clash by letter case alone: ф11 meets the fixture's Ф11, and PLAIN the user plain
    // made in SetUp. The rows with 987654 name a parent or organisation that does not exist. The ~
    // delimiter lets a raw string hold (1000) followed by a quote.
    const struct {
        const char *name;
        const char *method;
        std::string path;
        std::string body;
    } cases[] = {
        {"form: a taken name", "POST", "/api/v1/report-forms", R"({"formName":"ф11","title":"Т"})"},
        {"form: renamed to a taken name", "PATCH", "/api/v1/report-forms/" + id(ids.formF99), R"({"formName":"Ф11"})"},
        {"table: a taken name", "POST", "/api/v1/report-forms/" + id(ids.formF11) + "/tables",
         R"~({"tableName":"(1000)","title":"Т"})~"},
        {"table: renamed to a taken name", "PATCH", "/api/v1/report-forms/tables/" + id(ids.tableF11_2000),
         "{\"formId\":" + id(ids.formF11) + ",\"tableName\":\"(1000)\"}"},
        {"level: a taken title", "POST", "/api/v1/sub-reports", R"({"title":"Городской"})"},
        {"user: a taken login", "POST", "/api/v1/app-users", R"({"login":"PLAIN"})"},
        {"type: under an unknown parent", "POST", "/api/v1/medical-types", R"({"type":"x","parentId":987654})"},
        {"organisation: under an unknown parent", "POST", "/api/v1/administration",
         R"({"title":"x","parentId":987654,"medicalType":1})"},
        {"methodology: under an unknown parent", "POST", "/api/v1/indicators", R"({"title":"x","parentId":987654})"},
        {"user: assigned an unknown organisation", "POST", "/api/v1/app-users",
         R"({"login":"new","administrationIds":[987654]})"},
    };
    // Taken after the level was created, so that this one wanted write is not counted against the
    // first case.
    auto before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = server->request(c.method, c.path, manager, c.body);
        EXPECT_EQ(answer.status, 409) << answer.body;
        const QString error = QString::fromStdString(answer.answer().value("error", std::string()));
        // Passes for Russian texts and for wire texts such as "login already exists", which is the
        // answer to a taken login.
        EXPECT_TRUE(isOwnText(error.toStdString())) << answer.body;
        // Statement keywords and column names that SQLite puts into its own constraint messages.
        // Letter case is ignored, so UNIQUE constraint failed and Foreign key would both be found.
        for (const char *leak : {"SQL", "constraint", "INSERT", "UPDATE", "form_name", "parent_id", "FOREIGN"})
            EXPECT_FALSE(error.contains(QLatin1String(leak), Qt::CaseInsensitive)) << answer.body;
        // Compared after each case, so a write is tied to the request that made it; even a write
        // that is undone only in part would leave a difference.
        const auto after = snapshot();
        EXPECT_EQ(changedTables(before, after), "") << "a refused write wrote to the year";
        before = after;
    }
}

} // namespace

namespace {

// The failure text of each route, by case: the route table's own text where
// it gives one, the program's Russian one, naming the key, where it gives
// none. No refused request writes to the year.
TEST_F(RouteErrorTableTest, EachRouteAnswersItsOwnFailureText)
{
    const auto &ids = year->ids();
    const auto id = [](qint64 v) { return std::to_string(v); };
    ASSERT_EQ(server->request("POST", "/api/v1/sub-reports", manager, R"({"title":"Городской"})").status, 201);
    // The id is read back from the list, so the level has to exist by now. It serves the row that
    // sends a blank title to a real level and expects 400, not 404.
    const auto level = server->request("GET", "/api/v1/sub-reports", manager).answer()["items"][0]["id"].get<qint64>();
    const auto created = server->request("POST", "/api/v1/indicators", manager, R"({"title":"Методика"})");
    ASSERT_EQ(created.status, 201) << created.body;
    // Base path of a methodology that exists, for the rows about titles, formulas and import; with
    // an unknown id they would end in 404 before their own check is reached.
    const std::string m = "/api/v1/indicators/" + id(created.answer()["id"].get<qint64>());
    const std::string f11 = "/api/v1/report-forms/" + id(ids.formF11);
    // This table belongs to form Ф11. One row sends it with the id of the other form and expects
    // 404, so a table is found only through its own form.
    const std::string t2000 = "/api/v1/report-forms/tables/" + id(ids.tableF11_2000);
    // The callers are named objects because each row below keeps only a reference to its headers.
    const httplib::Headers none;
    // A refresh cookie that is present but worthless, to tell "Invalid refresh token" from
    // "Refresh cookie required".
    const httplib::Headers staleCookie = {{"Cookie", "orvanta_refresh=not-a-token"}};
    const httplib::Headers badToken = {{"Authorization", "Bearer not-a-token"}};
    // Rows that share a path show which check comes first. An order that is too short or repeats
    // an id gets "must list each form once", one with an unknown id "must match existing forms".
    // An unknown form or methodology is 404 even when the content to import is missing or empty.
    // The login " Manager " is reserved, so blanks and letter case do not get round the check.
    const struct {
        const char *method;
        std::string path;
        const httplib::Headers &caller;
        std::string body;
        int status;
        // Compared in full, so JSON positions count too, from 1. In {"formName": the colon is
        // column 12 and the text ends there, so the error is at 13. In the two-line body tru takes
        // columns 15 to 17 and the blank at 18 breaks it. For 1e999, which starts at 14, column 18
        // is its last digit.
        std::string error;
    } cases[] = {
        // The pipeline.
        {"GET", "/api/v1/session", none, "", 401, "Требуется Authorization: Bearer"},
        {"GET", "/api/v1/session", badToken, "", 401, "Недействительный или просроченный токен"},
        {"GET", "/api/v1/app-users", plain, "", 403, "Нет доступа: действие доступно только управляющему"},
        {"POST", "/api/v1/report-forms", manager, "[1]", 400, "JSON body must be an object"},
        {"POST", "/api/v1/report-forms", manager, "{\"formName\":", 400, "Некорректный JSON: строка 1, столбец 13"},
        {"POST", "/api/v1/report-forms", manager, "{\n  \"formName\": tru }", 400,
         "Некорректный JSON: строка 2, столбец 18"},
        {"POST", "/api/v1/report-forms", manager, "{\"formName\": 1e999}", 400,
         "Некорректный JSON: строка 1, столбец 18"},
        // Authentication.
        {"POST", "/api/v1/auth/login", none, "{}", 400, "login is required"},
        {"POST", "/api/v1/auth/login", none, R"({"login":"nobody","password":"x"})", 401, "Invalid credentials"},
        {"POST", "/api/v1/auth/login", none, R"({"login":5})", 400, "login: ожидается строка"},
        {"POST", "/api/v1/auth/refresh", none, "", 401, "Refresh cookie required"},
        {"POST", "/api/v1/auth/refresh", staleCookie, "", 401, "Invalid refresh token"},
        // Working session.
        {"PATCH", "/api/v1/session", plain, R"({"year":"2024"})", 400, "year must be integer"},
        {"PATCH", "/api/v1/session", plain, R"({"activeDatabasePath":"  "})", 400,
         "activeDatabasePath must be string or null"},
        {"PATCH", "/api/v1/session", plain, R"({"activeSubReportId":"x"})", 400,
         "activeSubReportId must be integer or null"},
        // Report forms and their structure.
        {"PATCH", "/api/v1/report-forms/abc", manager, "{}", 400, "Invalid id"},
        {"GET", "/api/v1/report-forms/abc/tables", manager, "", 400, "Invalid formId"},
        {"DELETE", "/api/v1/report-forms/tables/abc", manager, "", 400, "Invalid tableId"},
        {"POST", "/api/v1/report-forms", manager, R"({"formName":"Ф1","title":"  "})", 400,
         "formName and title are required"},
        {"POST", "/api/v1/report-forms", manager, R"({"formName":5,"title":"Т"})", 400, "formName: ожидается строка"},
        {"PUT", "/api/v1/report-forms/order", manager, "{}", 400, "orderedIds is required"},
        {"PUT", "/api/v1/report-forms/order", manager, R"({"orderedIds":["1"]})", 400,
         "orderedIds must be a list of integers"},
        {"PUT", "/api/v1/report-forms/order", manager, "{\"orderedIds\":[" + id(ids.formF11) + "]}", 400,
         "orderedIds must list each form once"},
        {"PUT", "/api/v1/report-forms/order", manager,
         "{\"orderedIds\":[" + id(ids.formF11) + "," + id(ids.formF11) + "]}", 400,
         "orderedIds must list each form once"},
        {"PUT", "/api/v1/report-forms/order", manager, "{\"orderedIds\":[" + id(ids.formF11) + ",987654]}", 400,
         "orderedIds must match existing forms"},
        {"PATCH", "/api/v1/report-forms/987654", manager, R"({"title":"Т"})", 404, "Not found"},
        {"GET", "/api/v1/report-forms/987654/export-frs", manager, "", 404, "Not found"},
        {"GET", "/api/v1/report-forms/987654/export-calculated-formulas", manager, "", 404, "Not found"},
        {"POST", "/api/v1/report-forms/987654/import-calculated-formulas", manager, "{}", 404, "Not found"},
        {"POST", "/api/v1/report-forms/987654/tables", manager, R"~({"tableName":"(5000)","title":"Т"})~", 404,
         "Форма с id=987654 не найдена"},
        {"GET", "/api/v1/report-forms/987654/tables", manager, "", 404, "Форма с id=987654 не найдена"},
        {"POST", f11 + "/tables", manager, R"({"title":"Т"})", 400, "tableName and title are required"},
        {"PATCH", t2000, manager, R"({"title":"Т"})", 400, "formId is required in body"},
        {"PATCH", t2000, manager, "{\"formId\":" + id(ids.formF99) + "}", 404, "Not found"},
        {"POST", "/api/v1/report-forms/import-frs/plan", manager, R"({"content":"  "})", 400, "content is required"},
        {"POST", "/api/v1/report-forms/import-frs/apply", manager, "{}", 400, "content is required"},
        {"DELETE", t2000 + "/titles", manager, "", 400, "rowIndex and colIndex query params are required"},
        // Report levels and formula decoding.
        {"POST", "/api/v1/sub-reports", manager, "{}", 400, "title is required"},
        {"POST", "/api/v1/sub-reports", manager, R"({"title":"Городской"})", 409,
         "Подотчёт с таким названием уже существует"},
        {"PATCH", "/api/v1/sub-reports/x", manager, "{}", 400, "Invalid id"},
        {"PATCH", "/api/v1/sub-reports/" + id(level), manager, R"({"title":" "})", 400, "title must be non-empty"},
        {"PATCH", "/api/v1/sub-reports/987654", manager, "{}", 404, "Not found"},
        {"POST", "/api/v1/formula/decode", plain, "{}", 400, "referenceText is required"},
        {"POST", "/api/v1/formula/decode", plain, R"({"referenceText":"1","controlKind":"Direct"})", 400,
         "Unknown controlKind: Direct"},
        // Institution types and the administration tree.
        {"GET", "/api/v1/medical-types/x/forms", manager, "", 400, "Invalid id"},
        {"PUT", "/api/v1/medical-types/" + id(ids.typeClinics) + "/forms/x", manager, "{}", 400, "Invalid id"},
        {"POST", "/api/v1/medical-types", manager, R"({"type":" "})", 400, "type is required"},
        {"PATCH", "/api/v1/medical-types/" + id(ids.typeClinics), manager, R"({"type":""})", 400,
         "type must be non-empty string"},
        {"PATCH", "/api/v1/medical-types/987654", manager, "{}", 404, "Not found"},
        {"GET", "/api/v1/administration/x", manager, "", 400, "Invalid id"},
        {"GET", "/api/v1/administration/987654", manager, "", 404, "Not found"},
        {"POST", "/api/v1/administration", manager, R"({"title":"  "})", 400, "title is required"},
        {"POST", "/api/v1/administration/import-from-frmo", manager, R"({"codeFns":"77"})", 400,
         "subjectName и codeFns обязательны"},
        {"POST", "/api/v1/administration/import-tree", manager, R"({"nodes":5})", 400, "nodes must be array"},
        // Indicators.
        {"DELETE", "/api/v1/indicators/x/titles", manager, "", 400, "Invalid id"},
        {"DELETE", m + "/titles?axisIndex=1", manager, "", 400, "type and axisIndex query parameters are required"},
        {"DELETE", m + "/titles?type=row&axisIndex=0", manager, "", 400, "Нельзя удалить ось заголовков (индекс 0)"},
        {"POST", m + "/titles/insert", manager, "{}", 400,
         "Invalid argument (axisIndex): Нельзя вставить ось на индекс заголовков (0): 0"},
        {"DELETE", m + "/formulas?row=1", manager, "", 400, "row and column query parameters are required"},
        {"PUT", m + "/formulas", manager, R"({"formula":"x"})", 400, "row: обязательное поле"},
        {"PUT", m + "/formulas", manager, R"({"row":1,"formula":"x"})", 400, "column: обязательное поле"},
        {"PUT", m + "/titles", manager, R"({"size":"x"})", 400, "size: ожидается число"},
        {"POST", "/api/v1/indicators", manager, R"({"title":5})", 400, "title: ожидается строка"},
        {"POST", m + "/import-text", manager, R"({"text":"нет секций"})", 400,
         "В файле нет секций [Tree]/[Columns]/[Rows]/[Formulas]"},
        {"POST", "/api/v1/indicators/987654/import-text", manager, R"({"text":""})", 404,
         "Методика id=987654 не найдена"},
        // Controls.
        {"GET", "/api/v1/form-controls/x", manager, "", 400, "Invalid id"},
        {"GET", "/api/v1/form-controls/987654", manager, "", 404, "Not found"},
        {"GET", "/api/v1/form-controls/forms/x/tables", manager, "", 400, "Invalid formId"},
        {"DELETE", "/api/v1/form-controls", manager, R"({"ids":5})", 400, "ids must be array"},
        {"POST", "/api/v1/form-controls/ovt-import", manager, R"({"text":"  "})", 400, "В файле нет данных."},
        // Users.
        {"POST", "/api/v1/app-users", manager, "{}", 400, "login is required"},
        {"POST", "/api/v1/app-users", manager, R"({"login":" Manager "})", 400, "login is reserved"},
        {"POST", "/api/v1/app-users", manager, R"({"login":"PLAIN"})", 409, "login already exists"},
        {"PATCH", "/api/v1/app-users/x", manager, "{}", 400, "Invalid id"},
        {"PATCH", "/api/v1/app-users/987654", manager, "{}", 404, "Not found"},
        {"DELETE", "/api/v1/app-users/987654", manager, "", 404, "Not found"},
    };
    // Taken after the level and the methodology were created, as those writes belong to the
    // preparation.
    const auto before = snapshot();
    for (const auto &c : cases) {
        // The body is part of the trace, because many rows differ in nothing else. The blank is a
        // std::string, since two plain C strings cannot be added.
        SCOPED_TRACE(c.method + std::string(" ") + c.path + " " + c.body);
        const auto answer = server->request(c.method, c.path, c.caller, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const JsonValue json = answer.answer();
        // For an answer that is no JSON object the whole body is compared instead, so a failure
        // shows what was really sent.
        EXPECT_EQ(json.is_object() ? json.value("error", std::string()) : answer.body, c.error) << answer.body;
    }
    EXPECT_EQ(changedTables(before, snapshot()), "") << "a refused request wrote to the year";

    // A path no route answers is refused in plain text.
    const auto unknown = server->request("GET", "/api/v1/no-such-route", manager);
    // The manager's token is needed to get this far; without one the same path would answer 401.
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "Route not found");
}

// A caller's first working session is stored by its first accepted
// request, not by one the server refused.
TEST_F(RouteErrorTableTest, ARefusedFirstRequestStoresNoWorkingSession)
{
    // A user of its own, since SetUp has already opened the sessions of manager and plain.
    const AppUserRecord fresh = server->addUser(QStringLiteral("fresh"), QStringLiteral("fresh-secret"));
    const auto token = HttpTestServer::bearer(server->login(QStringLiteral("fresh"), QStringLiteral("fresh-secret")));
    // Working sessions are stored in the server's own main database, not in the year, so
    // snapshot() would not show them.
    LocalDatabase &main = *server->context().databases().main;
    // Runs the query anew on each call, so the same lambda serves before and after the accepted
    // request.
    const auto sessionRows = [&] {
        return main.rawQuery(QStringLiteral("SELECT user_id FROM user_sessions WHERE user_id = ?"), {fresh.id}).size();
    };
    // One refusal from each stage: the rights check, the router and the route itself. None may
    // leave a row behind, and the first check also shows that logging in stores none.
    for (const auto &[method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/v1/app-users"},             // a supervisor's route
             {"GET", "/api/v1/no-such-route"},         // no route
             {"GET", "/api/v1/report-forms/x/tables"}, // refused by the route
         }) {
        SCOPED_TRACE(path);
        EXPECT_GE(server->request(method, path, token).status, 400);
        EXPECT_EQ(sessionRows(), 0);
    }
    EXPECT_EQ(server->request("GET", "/api/v1/session", token).status, 200);
    // Exactly one row after the first accepted request. This also proves that the query can find
    // the user's row, so the zeros above mean something.
    EXPECT_EQ(sessionRows(), 1);
}

} // namespace
