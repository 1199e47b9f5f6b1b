#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

namespace {

const std::string kForbidden = R"({"error":"Нет доступа: действие доступно только управляющему"})";

std::string str(qint64 v)
{
    return std::to_string(v);
}

struct IndicatorsServer {
    IndicatorsServer()
    {
        main().execute(QStringLiteral("DELETE FROM indicators"));
        ownOrganisation = main().rawInsert(
            QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES ('Своя', NULL, 0, 0)"));
        otherOrganisation = main().rawInsert(QStringLiteral(
            "INSERT INTO administration (title, parent_id, medical_type, sort) VALUES ('Чужая', NULL, 0, 1)"));
        const AppUserRecord user = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        main().execute(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                       {user.id, ownOrganisation});
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }
    LocalDatabase &main() { return *server.context().databases().main; }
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

TEST(IndicatorsRoutesTest, RightsOnEveryRoute)
{
    IndicatorsServer s;
    struct Route {
        std::string method, pathTail, body;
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
    for (const auto &[who, headers] : std::vector<std::pair<std::string, httplib::Headers>>{
             {"no token", {}}, {"user", s.plain}, {"supervisor", s.boss}, {"manager", s.manager}}) {
        for (const Route &r : routes) {
            std::string tail = r.pathTail;
            if (const auto at = tail.find("<id>"); at != std::string::npos)
                tail.replace(at, 4, str(s.addNode(QStringLiteral("Узел"))));
            const std::string path = "/api/v1/indicators" + std::string(tail.empty() ? "" : "/") + tail;
            int status = r.okStatus;
            std::string body;
            if (who == "no token")
                status = 401;
            else if (who == "user" && r.changes) {
                status = 403;
                body = kForbidden;
            }
            cases.push_back({who + " " + r.method + " " + path, r.method, path, headers, r.body, status, body});
        }
    }
    runHttpCases(s.server, cases);
}

TEST(IndicatorsRoutesTest, InputChecksAndTheirAnswers)
{
    IndicatorsServer s;
    const auto &m = s.manager;
    const std::string node = str(s.addNode(QStringLiteral("Методика")));
    const std::string base = "/api/v1/indicators/" + node;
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
    const auto titles = s.server.request("GET", base + "/titles", m).answer();
    EXPECT_EQ(titles["titles"][0]["type"], "row");
    EXPECT_EQ(titles["titles"][0]["axisIndex"], 0);
    EXPECT_EQ(titles["titles"][0]["size"], 80);

    const auto root = s.server.request("POST", "/api/v1/indicators", m, "");
    ASSERT_EQ(root.status, 201) << root.body;
    const auto child = s.server.request("POST", "/api/v1/indicators", m,
                                        R"({"title":" Дитя ","parentId":)" + node + ".9}");
    ASSERT_EQ(child.status, 201) << child.body;
    const auto tree = s.server.request("GET", "/api/v1/indicators/tree", m).answer();
    bool found = false;
    for (const JsonValue &n : tree["tree"].elements())
        if (n["record"]["id"] == std::stoll(node)) {
            ASSERT_EQ(n["children"].size(), 1u);
            EXPECT_EQ(n["children"][0]["record"]["title"], "Дитя");
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(s.server.request("POST", "/api/v1/indicators", m, R"({"title":"x","parentId":987654})").status, 409);
}

TEST(IndicatorsRoutesTest, OrganisationValuesOnlyOfTheCallersOrganisations)
{
    IndicatorsServer s;
    const std::string own = str(s.ownOrganisation), other = str(s.otherOrganisation);
    const qint64 form = s.main().rawInsert(
        QStringLiteral("INSERT INTO forms (form_name, title, sort) VALUES ('Ф11', 'Форма', 0)"));
    const std::string table = str(s.main().rawInsert(
        QStringLiteral("INSERT INTO form_tables (form_id, table_name, title) VALUES (?, '(1000)', 'Т')"), {form}));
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
