/*
 * Starts a real HTTP server over a test database and checks the medical type routes by their
 * status codes and JSON answers. TypesServer prepares the users and offers raw inserts, so a test
 * can lay out types and forms without going through the routes it checks. Both tests put most of
 * their requests into a list of cases and hand it to runHttpCases together with the server. Order
 * matters within those lists, because the cases share one database and some of them delete, rename
 * or link rows that others use.
 */
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

namespace {

// The user cases on changing routes expect this body word for word, so a new wording of the
// refusal must be made here too.
const std::string kForbidden = R"({"error":"Нет доступа: действие доступно только управляющему"})";

// The constructor body uses main() and the logins, which need a running server. That works because
// the members, server among them, are constructed before the body runs.
struct TypesServer {
    TypesServer()
    {
        // Both tables are emptied first, so the types and forms in them are those a test inserts.
        // The final check for an empty tree relies on this.
        main().execute(QStringLiteral("DELETE FROM medical_types"));
        main().execute(QStringLiteral("DELETE FROM forms"));
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }
    LocalDatabase &main() { return *server.context().databases().main; }
    // Writes the row directly and returns its id. The sort is fixed at 0, and without a parent the
    // column is stored as NULL, which makes a root type.
    qint64 addType(const QString &name, std::optional<qint64> parent = std::nullopt, bool inherit = false)
    {
        return main().rawInsert(
            QStringLiteral(
                "INSERT INTO medical_types (type, sort, parent_id, inherit_forms_from_parent) VALUES (?, 0, ?, ?)"),
            {name, parent ? QVariant(*parent) : QVariant(), inherit ? 1 : 0});
    }
    qint64 addForm(const QString &name)
    {
        return main().rawInsert(QStringLiteral("INSERT INTO forms (form_name, title, sort) VALUES (?, 'Т', 0)"),
                                {name});
    }

    HttpTestServer server;
    httplib::Headers plain, boss, manager;
};

std::string str(qint64 v)
{
    return std::to_string(v);
}

} // namespace

TEST(MedicalTypesRoutesTest, RightsOnEveryRoute)
{
    // One type and one form are enough for the paths: the ids are put into the routes as text and
    // used by every caller except the manager, who gets a type of their own.
    TypesServer s;
    const std::string type = str(s.addType(QStringLiteral("Тип")));
    const std::string form = str(s.addForm(QStringLiteral("Ф1")));
    struct Route {
        std::string method, path, body;
        bool changes;
        int okStatus;
    };
    // DELETE stands last because it removes the type that the PATCH and PUT above it address.
    const std::vector<Route> routes = {
        {"GET", "/api/v1/medical-types/tree", "", false, 200},
        {"GET", "/api/v1/medical-types/forms-picker", "", false, 200},
        {"GET", "/api/v1/medical-types/" + type + "/forms", "", false, 200},
        {"POST", "/api/v1/medical-types", R"({"type":"Новый"})", true, 201},
        {"PATCH", "/api/v1/medical-types/" + type, R"({"type":"Другой"})", true, 200},
        {"PUT", "/api/v1/medical-types/" + type + "/forms/" + form, R"({"linked":true})", true, 200},
        {"DELETE", "/api/v1/medical-types/" + type, "", true, 204},
    };
    // Callers without a token and plain users come first. Their changes are refused with 401 or
    // 403, so the type is still there when the supervisor's cases run.
    std::vector<HttpCase> cases;
    for (const Route &r : routes) {
        cases.push_back({"no token " + r.method + " " + r.path, r.method, r.path, {}, r.body, 401, ""});
        cases.push_back({"user " + r.method + " " + r.path, r.method, r.path, s.plain, r.body,
                         r.changes ? 403 : r.okStatus, r.changes ? kForbidden : ""});
    }
    for (const Route &r : routes)
        cases.push_back({"supervisor " + r.method + " " + r.path, r.method, r.path, s.boss, r.body, r.okStatus, ""});
    // The supervisor's DELETE removes the first type, so the manager's round needs another one. It
    // is inserted now, before any request is sent, since the cases are only collected here and run
    // at the end.
    const std::string second = str(s.addType(QStringLiteral("Второй")));
    for (Route r : routes) {
        // The id is swapped either in the middle of a path or at its end. With ids 7 and 8,
        // "/medical-types/7/forms/1" becomes "/medical-types/8/forms/1" through the form with a
        // slash. The form without a slash counts only at the end of the path, so id 7 cannot match
        // the start of 70. The tree, picker and POST paths hold no id and stay as they are.
        for (const std::string &from : {"/medical-types/" + type + "/", "/medical-types/" + type}) {
            if (const auto at = r.path.find(from);
                at != std::string::npos && (at + from.size() == r.path.size() || from.back() == '/')) {
                r.path.replace(at, from.size(),
                               from.back() == '/' ? "/medical-types/" + second + "/" : "/medical-types/" + second);
                break;
            }
        }
        cases.push_back({"manager " + r.method + " " + r.path, r.method, r.path, s.manager, r.body, r.okStatus, ""});
    }
    runHttpCases(s.server, cases);
}

TEST(MedicalTypesRoutesTest, ChangesAndTheirAnswers)
{
    TypesServer s;
    const auto &m = s.manager;
    // A chain of three levels: deep inherits from three, three inherits from root, and only root
    // has the form linked to it. Whatever deep shows as effective must therefore have come through
    // both steps.
    const qint64 root = s.addType(QStringLiteral("Корень"));
    const qint64 three = s.addType(QStringLiteral("Три"), root, true);
    const qint64 deep = s.addType(QStringLiteral("Глубокий"), three, true);
    const qint64 form = s.addForm(QStringLiteral("Ф1"));
    s.main().rawInsert(QStringLiteral("INSERT INTO medical_type_forms (type_id, form_id) VALUES (?, ?)"), {root, form});
    const std::string deepPath = "/api/v1/medical-types/" + str(deep);

    // The link cases depend on their order. A PUT with an empty body links, a repeated link or
    // unlink gives the same answer as the first, and the last unlink leaves three without a link
    // of its own.
    runHttpCases(
        s.server,
        {
            {"blank type", "POST", "/api/v1/medical-types", m, R"({"type":"   "})", 400,
             R"({"error":"type is required"})"},
            {"type of another kind", "POST", "/api/v1/medical-types", m, R"({"type":5})", 400, ""},
            {"unknown parent", "POST", "/api/v1/medical-types", m, R"({"type":"x","parentId":987654})", 409, ""},
            {"word id", "GET", "/api/v1/medical-types/x/forms", m, "", 400, R"({"error":"Invalid id"})"},
            {"word form id", "PUT", "/api/v1/medical-types/1/forms/y", m, "", 400, R"({"error":"Invalid id"})"},
            {"empty new name", "PATCH", deepPath, m, R"({"type":"  "})", 400,
             R"({"error":"type must be non-empty string"})"},
            {"null new name", "PATCH", deepPath, m, R"({"type":null})", 400,
             R"({"error":"type must be non-empty string"})"},
            // Checked whole before writing: the rename of a body whose other
            // key is ill-typed is not stored.
            {"rename with a bad switch", "PATCH", deepPath, m,
             R"({"type":"Другое","inheritFormsFromParent":"да"})", 400,
             R"({"error":"inheritFormsFromParent: ожидается логическое значение"})"},
            {"unknown type", "PATCH", "/api/v1/medical-types/424242", m, R"({"type":"x"})", 404,
             R"({"error":"Not found"})"},
            {"link twice", "PUT", "/api/v1/medical-types/" + str(three) + "/forms/" + str(form), m, "", 200,
             R"({"linked":true})"},
            {"link twice again", "PUT", "/api/v1/medical-types/" + str(three) + "/forms/" + str(form), m, "", 200,
             R"({"linked":true})"},
            {"unlink", "PUT", "/api/v1/medical-types/" + str(three) + "/forms/" + str(form), m, R"({"linked":false})",
             200, R"({"linked":false})"},
            {"unlink again", "PUT", "/api/v1/medical-types/" + str(three) + "/forms/" + str(form), m,
             R"({"linked":false})", 200, R"({"linked":false})"},
            {"link to no form", "PUT", "/api/v1/medical-types/" + str(three) + "/forms/987654", m, "", 404,
             R"({"error":"Форма не найдена"})"},
            {"forms of an unknown type", "GET", "/api/v1/medical-types/424242/forms", m, "", 404,
             R"({"error":"Тип учреждения не найден"})"},
        });
    // Read from the table rather than through a route: none of the refused PATCH requests above
    // may have changed the stored name.
    EXPECT_EQ(s.main()
                  .rawQuery(QStringLiteral("SELECT type FROM medical_types WHERE id = ?"), {deep})
                  .first()
                  .toString("type"),
              QStringLiteral("Глубокий"));

    // The name is sent with blanks around it and comes back trimmed. Its only sibling under three
    // is deep with sort 0, so the new type gets sort 1, and inheritance is off when the body
    // leaves it out.
    const auto created =
        s.server.request("POST", "/api/v1/medical-types", m, R"({"type":"  Новый  ","parentId":)" + str(three) + "}");
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.answer()["type"], "Новый");
    EXPECT_EQ(created.answer()["parentId"], three);
    EXPECT_EQ(created.answer()["sort"], 1);
    EXPECT_EQ(created.answer()["inheritFormsFromParent"], false);

    // A type two levels down, renamed; a null switches inheritance off.
    const auto renamed = s.server.request("PATCH", deepPath, m, R"({"type":" Переименован "})");
    ASSERT_EQ(renamed.status, 200) << renamed.body;
    EXPECT_EQ(renamed.answer()["type"], "Переименован");
    // The type has no links of its own, yet root's form is effective two levels down.
    EXPECT_EQ(s.server.request("GET", deepPath + "/forms", m).answer(),
              JsonValue::parse("{\"linkedFormIds\":[],\"effectiveFormIds\":[" + str(form) + "]}"));
    EXPECT_EQ(
        s.server.request("PATCH", deepPath, m, R"({"inheritFormsFromParent":null})").answer()["inheritFormsFromParent"],
        false);
    // An empty body changes nothing and answers with the current record.
    EXPECT_EQ(s.server.request("PATCH", deepPath, m, "").answer()["type"], "Переименован");

    // Only root is deleted by request, but the tree must end up empty, so three, deep and the
    // newly created type have to go with it.
    EXPECT_EQ(s.server.request("DELETE", "/api/v1/medical-types/" + str(root), m).status, 204);
    EXPECT_EQ(s.server.request("GET", "/api/v1/medical-types/tree", m).answer(), JsonValue::parse(R"({"tree":[]})"));
}
