/*
 * Sends HTTP requests to a test server and checks the status codes, the bodies and the rows left
 * in its database. Each test builds its own AdministrationServer, which empties the administration
 * table and logs in three users; their headers then go into lists of cases or into single
 * requests. Where a register must answer, a fake service takes its place and reaches the server
 * through a settings hook. The requests of one test share one database, so a row that one of them
 * changes or deletes is changed or gone for the next.
 */
#include "support/fake_nsi_service.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

namespace {

// Expected with each 403 in the rights table. Reads never give it, because a plain user may read.
const std::string kForbidden = R"({"error":"Нет доступа: действие доступно только управляющему"})";

// Paths and JSON bodies are built as std::string, while ids come out of the database as qint64.
std::string str(qint64 v)
{
    return std::to_string(v);
}

// The server with a fresh administration tree (the chain seeds only types).
struct AdministrationServer {
    // The table is emptied before the first request, so later counts and the empty-tree check see
    // only what the test itself added. The accounts plain and boss must exist before their logins;
    // the manager's comes from loginAsManager.
    explicit AdministrationServer(HttpTestServer::Options options = {}) : server(std::move(options))
    {
        main().execute(QStringLiteral("DELETE FROM administration"));
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }
    // Direct access to the server's own database, for preparing and checking rows without going
    // through the routes.
    LocalDatabase &main() { return *server.context().databases().main; }
    // Inserts past the routes, so none of their checks apply. Without a parent the null QVariant
    // is stored as NULL, which makes the node a root.
    qint64 addNode(const QString &title, std::optional<qint64> parent = std::nullopt)
    {
        return main().rawInsert(
            QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, ?, 0, 0)"),
            {title, parent ? QVariant(*parent) : QVariant()});
    }
    // Counts all rows, at any depth, so an unchanged number shows that a refused import left
    // nothing behind.
    qint64 count()
    {
        return main().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration")).first().toInt("n");
    }

    HttpTestServer server;
    httplib::Headers plain, boss, manager;
};

// Points the server at the fake register with a key the caller may replace. Only the address, the
// key and the CA path are taken over, so the service itself must stay alive as long as the server
// may call it.
HttpTestServer::Options withRegister(const FakeNsiService &service,
                                     const QString &key = QString::fromLatin1(FakeNsiService::kUserKey))
{
    HttpTestServer::Options options;
    // Copied into locals so that the hook holds values and not a reference to the service; it runs
    // only later, when the server sets up its configuration.
    const QString base = service.baseUrl();
    const QString ca = service.caFile();
    options.adjustSettings = [base, ca, key](AppRuntimeConfig &c) {
        c.nsi.userKey = key;
        c.nsi.baseUrl = base;
        c.nsi.caFile = ca;
    };
    return options;
}

} // namespace

// Runs one table of routes as four callers: without a token, as a plain user, as a supervisor and
// as a manager. The first two change nothing, so the node is still there when the supervisor comes
// to it.
TEST(AdministrationRoutesTest, RightsOnEveryRoute)
{
    // Declared before the server, so it is destroyed after it and can answer as long as the server
    // lives.
    FakeNsiService nsi;
    // One region row and two empty lists are enough for both register routes to answer 200.
    nsi.setRows("1.2.643.5.1.13.13.99.2.206", {FakeNsiService::subjectRow("1", "Тестовая область", "99", "99")});
    nsi.setRows("1.2.643.5.1.13.2.1.1.608", {});
    nsi.setRows("1.2.643.5.1.13.13.11.1461", {});
    AdministrationServer s(withRegister(nsi));
    const qint64 node = s.addNode(QStringLiteral("Узел"));
    const std::string id = str(node);
    // The name and both codes repeat the region row given to the fake register above.
    const std::string importBody = R"({"subjectName":"Тестовая область","codeFns":"99","codeOkato":"99"})";
    const std::string treeBody = R"({"nodes":[{"title":"Корень"}]})";

    // The flag changes marks the routes closed to a plain user, and okStatus is what a permitted
    // caller gets.
    struct Route {
        std::string method, path, body;
        bool changes;
        int okStatus;
    };
    // DELETE must stay last: the GET and PATCH above it address the same node and would get 404
    // once it is gone.
    const std::vector<Route> routes = {
        {"GET", "/api/v1/administration/tree", "", false, 200},
        {"GET", "/api/v1/administration/medical-type-options", "", false, 200},
        {"GET", "/api/v1/administration/" + id, "", false, 200},
        {"POST", "/api/v1/administration", R"({"title":"Новый"})", true, 201},
        {"PATCH", "/api/v1/administration/" + id, R"({"title":"Переименован"})", true, 200},
        {"GET", "/api/v1/administration/frmo-import/subjects", "", false, 200},
        {"POST", "/api/v1/administration/import-from-frmo", importBody, true, 200},
        {"POST", "/api/v1/administration/import-tree", treeBody, true, 200},
        {"DELETE", "/api/v1/administration/" + id, "", true, 204},
    };
    std::vector<HttpCase> cases;
    for (const Route &r : routes) {
        // Without a token even the reads answer 401. The empty last field leaves the body
        // unchecked, as it does in the 200 cases, where a body does come back.
        cases.push_back({"no token " + r.method + " " + r.path, r.method, r.path, {}, r.body, 401, ""});
        cases.push_back({"user " + r.method + " " + r.path, r.method, r.path, s.plain, r.body,
                         r.changes ? 403 : r.okStatus, r.changes ? kForbidden : ""});
    }
    for (const Route &r : routes)
        cases.push_back({"supervisor " + r.method + " " + r.path, r.method, r.path, s.boss, r.body, r.okStatus, ""});
    // The service manager again on a node of its own (the supervisor deleted the first).
    const std::string second = str(s.addNode(QStringLiteral("Второй")));
    // Taken by value because the path is rewritten for the second node while the table stays as it
    // is.
    for (Route r : routes) {
        // Only a path whose last segment is the id is changed. With id 12 and second 15,
        // "/api/v1/administration/12" loses its last two characters and gets "15", while
        // "/api/v1/administration/tree" stays.
        if (r.path.ends_with("/" + id))
            r.path = r.path.substr(0, r.path.size() - id.size()) + second;
        cases.push_back({"manager " + r.method + " " + r.path, r.method, r.path, s.manager, r.body, r.okStatus, ""});
    }
    // Nothing has been sent until here, so both nodes exist before the first request.
    runHttpCases(s.server, cases);
}

// First the refusals, then one node's way through create and patch, then a tree import and its
// deletion, all as the manager. No register is configured, since none of these routes needs one.
TEST(AdministrationRoutesTest, ReadsAndChanges)
{
    AdministrationServer s;
    const auto &m = s.manager;
    // The first case relies on the emptied table, and the refusals after it write nothing. Bad
    // input gives 400 and an unknown id 404, but an unknown parent gives 409. GET and DELETE word
    // their 404 differently.
    runHttpCases(
        s.server,
        {
            {"empty tree", "GET", "/api/v1/administration/tree", m, "", 200, R"({"tree":[]})"},
            {"unknown id", "GET", "/api/v1/administration/424242", m, "", 404, R"({"error":"Not found"})"},
            {"word id", "GET", "/api/v1/administration/x", m, "", 400, R"({"error":"Invalid id"})"},
            {"blank title", "POST", "/api/v1/administration", m, R"({"title":"   "})", 400,
             R"({"error":"title is required"})"},
            {"no title", "POST", "/api/v1/administration", m, R"({})", 400, R"({"error":"title is required"})"},
            {"title of another type", "POST", "/api/v1/administration", m, R"({"title":5})", 400, ""},
            {"body not an object", "POST", "/api/v1/administration", m, "[1]", 400,
             R"({"error":"JSON body must be an object"})"},
            {"unknown parent", "POST", "/api/v1/administration", m, R"({"title":"x","parentId":987654})", 409, ""},
            {"patch unknown", "PATCH", "/api/v1/administration/424242", m, R"({"title":"x"})", 404,
             R"({"error":"Not found"})"},
            {"delete unknown", "DELETE", "/api/v1/administration/424242", m, "", 404,
             R"({"error":"Учреждение не найдено"})"},
            {"nodes not a list", "POST", "/api/v1/administration/import-tree", m, R"({"nodes":{}})", 400,
             R"({"error":"nodes must be array"})"},
        });

    // The spaces around the title are there to be trimmed; the answer below has "Область" without
    // them.
    const auto created = s.server.request("POST", "/api/v1/administration", m, R"({"title":"  Область  "})");
    ASSERT_EQ(created.status, 201) << created.body;
    const qint64 region = created.answer()["id"].get<qint64>();
    // The whole object is compared, so a missing or extra field fails too. A body with only a
    // title gets a null parent, the type 0, false, the sort 0 and an empty orvanta1Id.
    EXPECT_EQ(created.answer(),
              JsonValue::parse(QStringLiteral(R"({"id":%1,"title":"Область","parentId":null,"medicalType":0,)"
                                         R"("country":false,"sort":0,"orvanta1Id":""})")
                              .arg(region)
                              .toStdString()));
    // A parent that really exists, so that the unchanged parentId below cannot be put down to an
    // unknown id.
    const qint64 other = s.addNode(QStringLiteral("Другой"));
    const std::string path = "/api/v1/administration/" + str(region);

    // The parent never moves; an empty body answers the stored node.
    const auto moved =
        s.server.request("PATCH", path, m, R"({"parentId":)" + str(other) + R"(,"country":true,"sort":4})");
    // The parentId in the body is ignored, not refused: the same request still succeeds and
    // applies its sort.
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_TRUE(moved.answer()["parentId"].is_null());
    EXPECT_EQ(moved.answer()["sort"], 4);
    EXPECT_EQ(s.server.request("PATCH", path, m, "").answer(), moved.answer());
    // A text as sort fails and changes nothing.
    EXPECT_EQ(s.server.request("PATCH", path, m, R"({"sort":"пять","title":"Другое"})").status, 400);
    // The title in the refused body was valid by itself, so an equal answer here shows that no
    // part of that body was stored.
    EXPECT_EQ(s.server.request("GET", path, m).answer(), moved.answer());

    // A ready-made tree: the children get the sorts 0 and 1.
    const auto tree = s.server.request("POST", "/api/v1/administration/import-tree", m,
                                       R"({"nodes":[{"title":"Корень","orvanta1Id":7},{"title":"А","parentIndex":0,)"
                                       R"("medicalType":15,"okatoCode":"123"},5,{"title":"Б","parentIndex":0}]})");
    // The bare 5 in the list is not an object and is skipped, and the import still succeeds. Both
    // children name their parent by its position in the list, 0, which is the root.
    ASSERT_EQ(tree.status, 200) << tree.body;
    const qint64 root = tree.answer()["rootId"].get<qint64>();
    const SqlRows children = s.main().rawQuery(
        QStringLiteral("SELECT title, sort, medical_type FROM administration WHERE parent_id = ? ORDER BY sort"),
        {root});
    // Two children for three entries after the root: the 5 left no row.
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].toString("title"), QStringLiteral("А"));
    EXPECT_EQ(children[0].toInt("medical_type"), 15);
    EXPECT_EQ(children[1].toInt("sort"), 1);
    // The id was sent as the number 7 and is kept as the text "7".
    EXPECT_EQ(s.main()
                  .rawQuery(QStringLiteral("SELECT orvanta_1_id FROM administration WHERE id = ?"), {root})
                  .first()
                  .toString("orvanta_1_id"),
              QStringLiteral("7"));

    // Taken before two refused imports. In the second, "К" is valid and only "Р" points at
    // position 5 of a list of two, so the unchanged count shows that an import is stored whole or
    // not at all.
    const qint64 before = s.count();
    EXPECT_EQ(s.server.request("POST", "/api/v1/administration/import-tree", m, R"({"nodes":[]})").status, 400);
    EXPECT_EQ(s.server
                  .request("POST", "/api/v1/administration/import-tree", m,
                           R"({"nodes":[{"title":"К"},{"title":"Р","parentIndex":5}]})")
                  .status,
              400);
    EXPECT_EQ(s.count(), before);

    // Deleting a territory takes everything below it.
    EXPECT_EQ(s.server.request("DELETE", "/api/v1/administration/" + str(root), m).status, 204);
    EXPECT_EQ(s.main()
                  .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration WHERE parent_id = ?"), {root})
                  .first()
                  .toInt("n"),
              0);
}

// The input is checked before the key: a missing name or an empty code gives 400 even though no
// key is set. The third case passes that check, with its code sent as the number 77, and only then
// fails with 500.
TEST(AdministrationRoutesTest, RegisterImportChecksItsInputAndKey)
{
    AdministrationServer withoutKey;
    // The delimiter x is needed because the message ends in a bracket followed by a quote, which
    // would close a plain raw string too early.
    runHttpCases(
        withoutKey.server,
        {
            {"no region name", "POST", "/api/v1/administration/import-from-frmo", withoutKey.manager,
             R"({"codeFns":"77"})", 400, R"({"error":"subjectName и codeFns обязательны"})"},
            {"no FNS code", "POST", "/api/v1/administration/import-from-frmo", withoutKey.manager,
             R"({"subjectName":"Москва","codeFns":""})", 400, R"({"error":"subjectName и codeFns обязательны"})"},
            {"no key", "POST", "/api/v1/administration/import-from-frmo", withoutKey.manager,
             R"({"subjectName":"Москва","codeFns":77})", 500,
             R"x({"error":"Не задан userKey для НСИ (секция nsi в orvanta.config.json)"})x"},
            {"no key for the regions", "GET", "/api/v1/administration/frmo-import/subjects", withoutKey.manager, "",
             500, R"x({"error":"Не задан userKey для НСИ (секция nsi в orvanta.config.json)"})x"},
        });
}

// A register answer that is not JSON: the import, which the caller asked
// for with its own region, refuses it as bad input; the list of regions asks
// nothing of the caller, so there it is the server's failure. Both say it in
// our words, never the parser's.
TEST(AdministrationRoutesTest, ARegisterAnswerThatIsNotJson)
{
    FakeNsiService nsi;
    nsi.setOverride([](const FakeNsiService::Request &) -> std::optional<FakeNsiService::Answer> {
        return FakeNsiService::Answer{200, "<html>", "text/html"};
    });
    AdministrationServer s(withRegister(nsi));
    runHttpCases(s.server,
                 {
                     {"import", "POST", "/api/v1/administration/import-from-frmo", s.manager,
                      R"({"subjectName":"Тестовая область","codeFns":"99","codeOkato":"99"})", 400,
                      R"({"error":"Некорректный JSON: строка 1, столбец 1"})"},
                     {"regions", "GET", "/api/v1/administration/frmo-import/subjects", s.manager, "", 500,
                      R"({"error":"Некорректный JSON: строка 1, столбец 1"})"},
                 });
}
