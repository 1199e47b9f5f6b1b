/*
 * Sends HTTP requests to the indicators routes of a test server and compares status, answer body
 * and, in two tests, the rows left in the database. Each test builds its own fixture, which clears
 * the nodes, adds two organisations and signs in three callers. Expectations are written as
 * tables, turned into HttpCase rows and run in a batch by runHttpCases. The fixture writes to the
 * same database the server reads, so nodes, titles and formulas can be prepared by SQL before a
 * request and read back after it. Expected messages are exact texts, so rewording one in the
 * server means changing it here.
 */
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The body expected when a signed-in plain user calls a route that changes something; two tests
// compare against it.
const std::string kForbidden = R"({"error":"Нет доступа: действие доступно только управляющему"})";

// Gives ids as std::string, the type in which paths and JSON bodies are joined here. The digits go
// into JSON without quotes, so the server sees a number.
std::string str(qint64 v)
{
    return std::to_string(v);
}

// The constructor body calls the server throughout, which works because members are built before
// it runs. The ids and headers stay valid as long as the fixture does.
struct IndicatorsServer {
    IndicatorsServer()
    {
        // Removes whatever nodes the database starts with, so the tree holds what the test itself
        // adds.
        main().execute(QStringLiteral("DELETE FROM indicators"));
        // Both organisations are top-level, with a NULL parent, so access to one cannot come from
        // being above or below the other.
        ownOrganisation = main().rawInsert(
            QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES ('Своя', NULL, 0, 0)"));
        otherOrganisation = main().rawInsert(QStringLiteral(
            "INSERT INTO administration (title, parent_id, medical_type, sort) VALUES ('Чужая', NULL, 0, 1)"));
        // The id of this user is needed for the link row below, which ties the user to the first
        // organisation and not to the second. That difference is what the organisation test relies
        // on.
        const AppUserRecord user = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        main().execute(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                       {user.id, ownOrganisation});
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        // Login comes after the users and the link row are stored, since it needs the account and
        // its password to exist. The headers are then reused for every request of that caller.
        plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }
    // Returns a reference into the server's own context, so it must not outlive the fixture.
    LocalDatabase &main() { return *server.context().databases().main; }
    // Inserts a top-level node straight into the table, without going through the routes, and
    // returns its id. It adds no titles or formulas; tests that need them call fillTable with that
    // id.
    qint64 addNode(const QString &title)
    {
        return main().rawInsert(QStringLiteral("INSERT INTO indicators (title, parent_id, sort) VALUES (?, NULL, 0)"),
                                {title});
    }

    HttpTestServer server;
    qint64 ownOrganisation = 0, otherOrganisation = 0;
    httplib::Headers plain, boss, manager;
};

} // namespace

// Crosses 14 routes with four callers, giving 56 requests. Reads are open to each signed-in
// caller, while changes need more than a plain user.
TEST(IndicatorsRoutesTest, RightsOnEveryRoute)
{
    IndicatorsServer s;
    struct Route {
        // The tail follows /api/v1/indicators; an empty one means the collection itself, and <id>
        // marks where a fresh node's id goes.
        std::string method, pathTail, body;
        // Decides whether the plain user is expected to be refused; the other callers'
        // expectations do not depend on it.
        bool changes;
        int okStatus;
    };
    // Each changing route runs against a node of its own, so that the order of the rows does not matter.
    const std::vector<Route> routes = {
        {"GET", "tree", "", false, 200},
        {"POST", "", R"({"title":"Новая"})", true, 201},
        {"PATCH", "<id>", R"({"title":"Имя"})", true, 200},
        {"DELETE", "<id>", "", true, 200},
        {"GET", "<id>/titles", "", false, 200},
        {"PUT", "<id>/titles", R"({"type":"row","axisIndex":1,"title":"С","size":72})", true, 200},
        {"POST", "<id>/titles/insert", R"({"type":"column","axisIndex":1,"title":"Г","size":96})", true, 200},
        {"DELETE", "<id>/titles?type=row&axisIndex=1", "", true, 200},
        {"GET", "<id>/formulas", "", false, 200},
        {"PUT", "<id>/formulas", R"({"row":1,"column":1,"formula":"1"})", true, 200},
        {"DELETE", "<id>/formulas?row=1&column=1", "", true, 200},
        {"POST", "<id>/formulas/bulk-replace", R"({"search":"1","replace":"2"})", true, 200},
        {"GET", "<id>/export-text", "", false, 200},
        {"POST", "<id>/import-text", R"({"text":"[Tree]\n[Columns]\n[Rows]\n[Formulas]\n"})", true, 200},
    };
    std::vector<HttpCase> cases;
    // The name is both the label in the case title and the value tested below to choose the
    // expected status, so renaming a caller here means renaming it there. Empty headers stand for
    // a request without a token.
    for (const auto &[who, headers] : std::vector<std::pair<std::string, httplib::Headers>>{
             {"no token", {}}, {"user", s.plain}, {"supervisor", s.boss}, {"manager", s.manager}}) {
        for (const Route &r : routes) {
            std::string tail = r.pathTail;
            // The 4 is the length of "<id>". With a new node 7, "<id>/titles" becomes "7/titles".
            // Nodes are created while the list is built, before any request runs, so a DELETE case
            // removes a node that no other case uses.
            if (const auto at = tail.find("<id>"); at != std::string::npos)
                tail.replace(at, 4, str(s.addNode(QStringLiteral("Узел"))));
            // The slash is added just for a non-empty tail: "" gives /api/v1/indicators, "tree"
            // gives /api/v1/indicators/tree.
            const std::string path = "/api/v1/indicators" + std::string(tail.empty() ? "" : "/") + tail;
            int status = r.okStatus;
            std::string body;
            // A missing token gives 401 even on reads, while the plain user gets 403 on changing
            // routes alone. Supervisor and manager fall through and keep the route's own success
            // status.
            if (who == "no token")
                status = 401;
            else if (who == "user" && r.changes) {
                status = 403;
                body = kForbidden;
            }
            // The fields are positional: name, method, path, headers, request body, expected
            // status, expected body. The body stays empty where the row is about the status.
            cases.push_back({who + " " + r.method + " " + path, r.method, path, headers, r.body, status, body});
        }
    }
    runHttpCases(s.server, cases);
}

// Covers the order of the checks, the defaults for absent fields and the exact error texts, then
// creates nodes over HTTP and looks for them in the tree.
TEST(IndicatorsRoutesTest, InputChecksAndTheirAnswers)
{
    IndicatorsServer s;
    const auto &m = s.manager;
    // One node serves the whole list, so a row that stores something affects what later reads of
    // this node return.
    const std::string node = str(s.addNode(QStringLiteral("Методика")));
    const std::string base = "/api/v1/indicators/" + node;
    // The plain user gets 403 for "abc" where the manager gets 400, which shows that rights are
    // checked before the id is read. An insert with "{}" is answered as index 0, so an absent
    // axisIndex counts as zero. The delimiter j is needed where the text itself contains a bracket
    // followed by a quote, which would end an ordinary raw string early.
    runHttpCases(
        s.server,
        {
            {"word id", "GET", "/api/v1/indicators/abc/titles", m, "", 400, R"({"error":"Invalid id"})"},
            {"user refused before the id", "PATCH", "/api/v1/indicators/abc", s.plain, "{}", 403, kForbidden},
            {"hex id", "GET", "/api/v1/indicators/0x" + node + "/titles", m, "", 200, R"({"titles":[]})"},
            {"insert at the header axis", "POST", base + "/titles/insert", m, "{}", 400,
             R"({"error":"Invalid argument (axisIndex): Нельзя вставить ось на индекс заголовков (0): 0"})"},
            {"delete the header axis", "DELETE", base + "/titles?type=row&axisIndex=0", m, "", 400,
             R"j({"error":"Нельзя удалить ось заголовков (индекс 0)"})j"},
            {"delete without type", "DELETE", base + "/titles?axisIndex=1", m, "", 400,
             R"({"error":"type and axisIndex query parameters are required"})"},
            {"delete with empty type", "DELETE", base + "/titles?type=&axisIndex=1", m, "", 400,
             R"({"error":"type and axisIndex query parameters are required"})"},
            {"formula delete without column", "DELETE", base + "/formulas?row=1", m, "", 400,
             R"({"error":"row and column query parameters are required"})"},
            {"array body", "PUT", base + "/titles", m, "[1]", 400, R"({"error":"JSON body must be an object"})"},
            {"malformed body", "PUT", base + "/formulas", m, "{", 400, ""},
            {"title of another type", "PATCH", base, m, R"({"title":5})", 400, ""},
            {"empty search", "POST", base + "/formulas/bulk-replace", m, "{}", 200, R"({"replacedCount":0})"},
            {"row scope without a row", "POST", base + "/formulas/bulk-replace", m,
             R"({"search":"a","scope":"selectedRow","focusRowAxis":"2"})", 200, R"({"replacedCount":0})"},
            {"import without rows", "POST", base + "/import-text", m, R"({"text":"[Tree]\n[Columns]\n[Formulas]"})",
             400, R"({"error":"В файле нет секций [Tree]/[Columns]/[Rows]/[Formulas]"})"},
            {"export of a missing node", "GET", "/api/v1/indicators/777777/export-text", m, "", 404,
             R"({"error":"Методика id=777777 не найдена"})"},
            {"rename a missing node", "PATCH", "/api/v1/indicators/777777", m, R"({"title":"x"})", 404,
             R"({"error":"Методика id=777777 не найдена"})"},
            {"empty header title", "PUT", base + "/titles", m, "", 200, R"({"ok":true})"},
        });
    // The last row above sent an empty body, and this reads back the defaults it was stored with:
    // type row, index 0, size 80. The node had no titles before, so the new one is the first
    // element.
    const auto titles = s.server.request("GET", base + "/titles", m).answer();
    EXPECT_EQ(titles["titles"][0]["type"], "row");
    EXPECT_EQ(titles["titles"][0]["axisIndex"], 0);
    EXPECT_EQ(titles["titles"][0]["size"], 80);

    // An empty body is enough to create a node. ASSERT is used because the steps after it make no
    // sense if creation failed.
    const auto root = s.server.request("POST", "/api/v1/indicators", m, "");
    ASSERT_EQ(root.status, 201) << root.body;
    // The parent is sent as a fraction: for node 12 the body says 12.9, and the child must still
    // land under 12. The spaces around the title are there to be trimmed, as the check in the tree
    // shows.
    const auto child = s.server.request("POST", "/api/v1/indicators", m,
                                        R"({"title":" Дитя ","parentId":)" + node + ".9}");
    ASSERT_EQ(child.status, 201) << child.body;
    const auto tree = s.server.request("GET", "/api/v1/indicators/tree", m).answer();
    // Without this flag the test would pass when the node is absent from the tree, since the
    // checks inside the loop would not run.
    bool found = false;
    for (const JsonValue &n : tree["tree"].elements())
        if (n["record"]["id"] == std::stoll(node)) {
            // Stops the test before the first child is indexed if there is none, or more than one.
            ASSERT_EQ(n["children"].size(), 1u);
            EXPECT_EQ(n["children"][0]["record"]["title"], "Дитя");
            found = true;
        }
    EXPECT_TRUE(found);
    // A parent that does not exist is answered with 409, unlike the 404 given when the missing
    // node is named in the path.
    EXPECT_EQ(s.server.request("POST", "/api/v1/indicators", m, R"({"title":"x","parentId":987654})").status, 409);
}

namespace {

// A small table: column and row titles 0 to 2, formula cells in rows and
// columns 1 and 2.
void fillTable(LocalDatabase &db, qint64 node)
{
    // Stores six titles of size 80, named after their type and index, such as "column2", so a
    // shifted or overwritten title can be told from its neighbours.
    for (const char *type : {"column", "row"})
        for (int i = 0; i <= 2; ++i)
            db.execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index, title, size) "
                                      "VALUES (?, ?, ?, ?, 80)"),
                       {node, QString::fromLatin1(type), i, QStringLiteral("%1%2").arg(QLatin1String(type)).arg(i)});
    // Three cells are stored: (1,1), (1,2) and (2,1), leaving (2,2) empty. The name "column" is
    // quoted in the SQL because it is a keyword.
    for (const auto &[r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}})
        db.execute(QStringLiteral("INSERT INTO indicators_formulas (indicators_id, row, \"column\", formula) "
                                  "VALUES (?, ?, ?, 'ф')"),
                   {node, r, c});
}

// The node's table as stored, with the storage class of every number.
std::string storedTable(LocalDatabase &db, qint64 node)
{
    // Builds one text line per row, titles first and then formulas. The node id is left out, so
    // two nodes filled alike give equal strings, and the fixed sort order makes a plain string
    // comparison enough.
    std::string out;
    // A title line reads "column 1 integer column1 80". The storage class is included because an
    // index kept as text could otherwise print just like an integer.
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT type, axis_index, typeof(axis_index) AS t, title, size "
                                                      "FROM indicators_titles WHERE indicators_id = ? "
                                                      "ORDER BY type, axis_index"),
                                       {node}))
        out += (r.toString("type") + QLatin1Char(' ') + r.toString("axis_index") + QLatin1Char(' ') + r.toString("t")
                + QLatin1Char(' ') + r.toString("title") + QLatin1Char(' ') + r.toString("size") + QLatin1Char('\n'))
                   .toStdString();
    // Both storage classes are joined without a gap, so the cell in row 1, column 2 reads "1,2
    // integerinteger ф".
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT row, \"column\", typeof(row) || typeof(\"column\") AS t, "
                                                      "formula FROM indicators_formulas WHERE indicators_id = ? "
                                                      "ORDER BY row, \"column\""),
                                       {node}))
        out += (r.toString("row") + QLatin1Char(',') + r.toString("column") + QLatin1Char(' ') + r.toString("t")
                + QLatin1Char(' ') + r.toString("formula") + QLatin1Char('\n'))
                   .toStdString();
    return out;
}

} // namespace

// Every route that takes an axis index or a formula cell's row or column
// answers one at or past 1,000,000, or below the lowest it takes, with 400
// naming the key, and the table stays as it was; what is accepted is stored
// as an integer inside that range.
TEST(IndicatorsRoutesTest, IndicesOutsideTheShiftRangeAreRefusedNamingTheKey)
{
    IndicatorsServer s;
    const auto ok = std::pair{200, std::string(R"({"ok":true})")};
    // The text is placed into JSON as it is, so it must hold no quotes or backslashes.
    auto refused = [](const std::string &text) {
        return std::pair{400, R"({"error":")" + text + R"("})"};
    };
    // For key "row" and value 1000000 the error reads "row: Номер строки должен быть меньше
    // 1000000: 1000000", with the offending value last.
    auto upper = [&](const std::string &key, const std::string &what, const std::string &v) {
        return refused(key + ": " + what + " должен быть меньше 1000000: " + v);
    };
    // Each row builds its request from the value as text and states its expected answer for the
    // same value as a number. The tail is added after the node's id. The lambdas refer to helpers
    // local to this test, so the rows cannot be moved out of it as they are.
    const struct Route {
        const char *name;
        std::string method;
        std::function<std::string(const std::string &v)> tail, body;
        std::function<std::pair<int, std::string>(const std::string &v, qint64 n)> answer;
    } routes[] = {
        {"write a title", "PUT", [](const std::string &) { return std::string("/titles"); },
         [](const std::string &v) { return R"({"type":"column","axisIndex":)" + v + R"(,"title":"Т","size":96})"; },
         [&](const std::string &v, qint64 n) {
             // Zero is accepted here, because index 0 holds the header titles and those may be
             // written.
             return n < 0 ? refused("axisIndex: Индекс оси не может быть отрицательным: " + v)
                  : n >= 1'000'000 ? upper("axisIndex", "Индекс оси", v)
                                   : ok;
         }},
        {"insert a column", "POST", [](const std::string &) { return std::string("/titles/insert"); },
         [](const std::string &v) { return R"({"type":"column","axisIndex":)" + v + R"(,"title":"Н","size":96})"; },
         [&](const std::string &v, qint64 n) {
             // Inserting starts at 1, as index 0 belongs to the headers. The lower bound has a
             // differently worded message from the upper one, so -1 and 1000000 give different
             // texts.
             return n < 1 ? refused("Invalid argument (axisIndex): Нельзя вставить ось на индекс заголовков (0): " + v)
                  : n >= 1'000'000 ? upper("axisIndex", "Индекс оси", v)
                                   : ok;
         }},
        {"delete a row", "DELETE", [](const std::string &v) { return "/titles?type=row&axisIndex=" + v; },
         [](const std::string &) { return std::string(); },
         [&](const std::string &v, qint64 n) {
             // This refusal does not repeat the value, so -1 and 0 share one answer.
             return n < 1 ? refused("Нельзя удалить ось заголовков (индекс 0)")
                  : n >= 1'000'000 ? upper("axisIndex", "Индекс оси", v)
                                   : ok;
         }},
        {"write a formula's row", "PUT", [](const std::string &) { return std::string("/formulas"); },
         [](const std::string &v) { return R"({"row":)" + v + R"(,"column":1,"formula":"x"})"; },
         [&](const std::string &v, qint64 n) {
             // Row 0 is accepted, unlike index 0 when inserting or deleting an axis.
             return n < 0 ? refused("row: Номер строки не может быть отрицательным: " + v)
                  : n >= 1'000'000 ? upper("row", "Номер строки", v)
                                   : ok;
         }},
        {"write a formula's column", "PUT", [](const std::string &) { return std::string("/formulas"); },
         [](const std::string &v) { return R"({"row":1,"column":)" + v + R"(,"formula":"x"})"; },
         [&](const std::string &v, qint64 n) { return n >= 1'000'000 ? upper("column", "Номер столбца", v) : ok; }},
        {"delete a formula's row", "DELETE", [](const std::string &v) { return "/formulas?column=1&row=" + v; },
         [](const std::string &) { return std::string(); },
         [&](const std::string &v, qint64 n) {
             // Deleting a cell that is not stored still answers ok: the filled table has nothing
             // in row 0 or 999999, yet both expect 200.
             return n < 0 ? refused("row: Номер строки не может быть отрицательным: " + v)
                  : n >= 1'000'000 ? upper("row", "Номер строки", v)
                                   : ok;
         }},
        {"delete a formula's column", "DELETE", [](const std::string &v) { return "/formulas?row=1&column=" + v; },
         [](const std::string &) { return std::string(); },
         [&](const std::string &v, qint64 n) { return n >= 1'000'000 ? upper("column", "Номер столбца", v) : ok; }},
    };
    // Keeps what is needed to inspect a node once the whole batch has run.
    struct Written {
        std::string name;
        qint64 node;
        bool refused;
    };
    std::vector<Written> written;
    std::vector<HttpCase> cases;
    // Seven routes with six values make 42 cases. The values sit on both sides of each bound: -1,
    // 0 and 1 at the bottom, 999999 and 1000000 at the top, and the largest 64-bit integer, where
    // adding to an index would overflow.
    for (const Route &r : routes)
        for (const qint64 n : {qint64(-1), qint64(0), qint64(1), qint64(999'999), qint64(1'000'000),
                               std::numeric_limits<qint64>::max()}) {
            const std::string v = str(n);
            // A node per case keeps an accepted write or delete from showing up in the table of a
            // refused one.
            const qint64 node = s.addNode(QStringLiteral("Узел"));
            fillTable(s.main(), node);
            const auto [status, answer] = r.answer(v, n);
            const std::string name = std::string(r.name) + " at " + v;
            cases.push_back({name, r.method, "/api/v1/indicators/" + str(node) + r.tail(v), s.manager, r.body(v),
                             status, answer});
            written.push_back({name, node, status != 200});
        }
    // Filled exactly like the others but named in no request, so it shows what a table looks like
    // when nothing has touched it.
    const qint64 untouched = s.addNode(QStringLiteral("Узел"));
    fillTable(s.main(), untouched);
    runHttpCases(s.server, cases);

    for (const Written &w : written) {
        SCOPED_TRACE(w.name);
        const std::string table = storedTable(s.main(), w.node);
        // A refused request must leave the whole table equal to the reference. An accepted one
        // changes it in its own way, so it is held just to the range check below.
        if (w.refused) {
            EXPECT_EQ(table, storedTable(s.main(), untouched));
        }
        // Adds up titles and formula cells that break the rules; ?1 is bound once and used in both
        // counts. There is no test for a column below zero because the two formula column routes
        // above expect 200 at -1.
        const SqlRows outside = s.main().rawQuery(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM indicators_titles WHERE indicators_id = ?1 AND "
                           "(typeof(axis_index) <> 'integer' OR axis_index < 0 OR axis_index >= 1000000)) + "
                           "(SELECT COUNT(*) FROM indicators_formulas WHERE indicators_id = ?1 AND "
                           "(typeof(row) <> 'integer' OR typeof(\"column\") <> 'integer' OR row < 0 OR "
                           "row >= 1000000 OR \"column\" >= 1000000)) AS n"),
            {w.node});
        EXPECT_EQ(outside.first().toInt("n"), 0) << table;
    }
}

// A body number is cut toward zero; one that no 64-bit integer holds is
// refused with the key it came in, as a text in its place is, and never
// wrapped onto another index.
TEST(IndicatorsRoutesTest, BodyNumbersThatNoIntegerHoldsAreRefusedNamingTheKey)
{
    IndicatorsServer s;
    // All cases share this node, which works because each request in the first batch is expected
    // to be refused.
    const qint64 node = s.addNode(QStringLiteral("Методика"));
    fillTable(s.main(), node);
    const std::string before = storedTable(s.main(), node);
    const std::string base = "/api/v1/indicators/" + str(node);
    // The index is inserted as raw JSON, so a caller can pass a number, a fraction or a text with
    // its own quotes.
    auto title = [](const std::string &index) {
        return R"({"type":"column","axisIndex":)" + index + R"(,"title":"Т","size":96})";
    };
    auto tooLarge = [](const std::string &key) {
        return R"({"error":")" + key + R"(: ожидается число в пределах 64-битного целого"})";
    };
    std::vector<HttpCase> cases;
    // The first value is 2^63, one more than a signed 64-bit integer holds. 2^64 would wrap to 0
    // and 2^64-1 to -1, so a wrapped index could hit the headers. The last value, read as a
    // double, rounds to -2^63, which would fit, and is still expected to be refused.
    for (const char *number : {"9223372036854775808", "18446744073709551615", "18446744073709551616",
                               "99999999999999999999", "1e30", "-1e30", "-9223372036854775809.0"}) {
        cases.push_back({std::string("title at ") + number, "PUT", base + "/titles", s.manager, title(number), 400,
                         tooLarge("axisIndex")});
        cases.push_back({std::string("insert at ") + number, "POST", base + "/titles/insert", s.manager, title(number),
                         400, tooLarge("axisIndex")});
        cases.push_back({std::string("formula row ") + number, "PUT", base + "/formulas", s.manager,
                         R"({"row":)" + std::string(number) + R"(,"column":1,"formula":"x"})", 400, tooLarge("row")});
        cases.push_back({std::string("formula column ") + number, "PUT", base + "/formulas", s.manager,
                         R"({"row":1,"column":)" + std::string(number) + R"(,"formula":"x"})", 400,
                         tooLarge("column")});
        // The index here is valid, so the refusal can come from the size alone; the size goes
        // through the same number check as the indices.
        cases.push_back({std::string("size ") + number, "PUT", base + "/titles", s.manager,
                         R"({"type":"column","axisIndex":1,"size":)" + std::string(number) + "}", 400,
                         tooLarge("size")});
    }
    // The quotes make the index a JSON string. The message then lacks the part about the 64-bit
    // range, which tells a wrong type from a number too large.
    cases.push_back({"a text index", "PUT", base + "/titles", s.manager, title(R"("5")"), 400,
                     R"({"error":"axisIndex: ожидается число"})"});
    // Shows that cutting comes before the range check: 1000000.5 becomes 1000000, which is the
    // value the message quotes and is already out of range.
    cases.push_back({"an index cut onto the offset", "POST", base + "/titles/insert", s.manager, title("1000000.5"),
                     400, R"({"error":"axisIndex: Индекс оси должен быть меньше 1000000: 1000000"})"});
    // In the query an unreadable number is answered as if the parameter were absent, so the
    // message names both parameters instead of the range.
    cases.push_back({"a query index no integer holds", "DELETE", base + "/titles?type=row&axisIndex=9223372036854775808",
                     s.manager, "", 400, R"({"error":"type and axisIndex query parameters are required"})"});
    runHttpCases(s.server, cases);
    // Must run before the accepted write that follows, since that one does change the table.
    EXPECT_EQ(storedTable(s.main(), node), before);

    // A fraction inside the range is cut toward zero.
    runHttpCases(s.server, {{"a fraction", "PUT", base + "/titles", s.manager, title("2.9"), 200, R"({"ok":true})"}});
    // 2.9 was cut to 2, so column 2 has lost its title "column2" for "Т". The check relies on the
    // answer listing columns 0 to 2 ahead of the rows.
    EXPECT_EQ(s.server.request("GET", base + "/titles", s.manager).answer()["titles"][2]["title"], "Т");
}

// Checks who may read values by organisation, on the route that splits them by hospital and on the
// two that sum them.
TEST(IndicatorsRoutesTest, OrganisationValuesOnlyOfTheCallersOrganisations)
{
    IndicatorsServer s;
    const std::string own = str(s.ownOrganisation), other = str(s.otherOrganisation);
    // The form goes in first because the table row needs its id. No cell values are stored, so a
    // permitted request answers with an empty list.
    const qint64 form = s.main().rawInsert(
        QStringLiteral("INSERT INTO forms (form_name, title, sort) VALUES ('Ф11', 'Форма', 0)"));
    const std::string table = str(s.main().rawInsert(
        QStringLiteral("INSERT INTO form_tables (form_id, table_name, title) VALUES (?, '(1000)', 'Т')"), {form}));
    // One foreign id among the caller's own refuses the whole request instead of dropping that id.
    // The manager has no link row from the fixture and may still ask for both. For an unknown
    // table the caller sends an organisation of their own, so the answer is 404 and not 403; the
    // two route families word that 404 differently.
    runHttpCases(
        s.server,
        {
            {"no token", "POST", "/api/v1/indicators/tables/" + table + "/cells-by-hospital", {}, "{}", 401, ""},
            {"own", "POST", "/api/v1/indicators/tables/" + table + "/cells-by-hospital", s.plain, R"({"hospitalIds":[)" + own + "]}",
             200, R"({"cellValuesByHospital":[]})"},
            {"another's", "POST", "/api/v1/indicators/tables/" + table + "/cells-by-hospital", s.plain,
             R"({"hospitalIds":[)" + own + "," + other + "]}", 403, R"({"error":"Нет доступа к учреждению"})"},
            {"manager", "POST", "/api/v1/indicators/tables/" + table + "/cells-by-hospital", s.manager,
             R"({"hospitalIds":[)" + own + "," + other + "]}", 200, ""},
            {"cells of another kind", "POST", "/api/v1/indicators/tables/" + table + "/cells-by-hospital", s.manager,
             R"({"hospitalIds":[1],"cells":[5]})", 400, ""},
            {"unknown table", "POST", "/api/v1/indicators/tables/987654/cells-by-hospital", s.plain,
             R"({"hospitalIds":[)" + own + "]}", 404, R"({"error":"Таблица с id=987654 не найдена"})"},
            {"summed, unknown table", "POST", "/api/v1/form-data-entry/tables/987654/cells-summed", s.plain,
             R"({"hospitalIds":[)" + own + "]}", 404, R"({"error":"Таблица не найдена"})"},
            {"word table", "POST", "/api/v1/indicators/tables/x/cells-by-hospital", s.manager, "{}", 400,
             R"({"error":"Invalid tableId"})"},
            {"summed in the body, own", "POST", "/api/v1/form-data-entry/tables/" + table + "/cells-summed", s.plain,
             R"({"hospitalIds":[)" + own + "]}", 200, R"({"cellValues":[]})"},
            {"summed in the body, another's", "POST", "/api/v1/form-data-entry/tables/" + table + "/cells-summed", s.plain,
             R"({"hospitalIds":[)" + other + "]}", 403, R"({"error":"Нет доступа к учреждению"})"},
            {"summed in the query stays for supervisors", "GET",
             "/api/v1/form-data-entry/tables/" + table + "/cells-summed?hospitalIds=" + own + "," + other, s.manager, "", 200,
             R"({"cellValues":[]})"},
        });
}
