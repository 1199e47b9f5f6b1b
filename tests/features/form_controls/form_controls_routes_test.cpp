/*
 * Runs the form control routes of the HTTP API against a test server whose root holds a freshly
 * built fixture year. The fixture fills in the ids of the known controls and forms while the
 * server's root is prepared, then logs in a plain user, a supervisor and a manager. The first test
 * sends every listed route with each of these rights and with none. The other two send requests as
 * the manager and compare answers, refusals and the controls left in the store, so within a test
 * the order of the changing calls matters.
 */
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class FormControlsRoutesTest : public ::testing::Test {
protected:
    // Takes the ids by reference because they exist only once the callback has built the year; the
    // referenced object must outlive the callback.
    static HttpTestServer::Options options(FixtureYear::Ids &ids)
    {
        HttpTestServer::Options o;
        // The ids are copied out before the year is closed, and the year is closed before the
        // callback returns.
        o.prepareRoot = [&ids](const QString &root) {
            FixtureYear year = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
            ids = year.ids();
            year.close();
        };
        return o;
    }

    // The logins need the users to exist, so both are added first. "plain" is added without a
    // type, "boss" as a supervisor.
    void SetUp() override
    {
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        user = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        supervisor = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }

    // Sends as the manager and adds the API prefix, so paths here start at "/form-controls"; the
    // case tables for runHttpCases spell out the full path instead.
    HttpTestServer::Result call(const std::string &method, const std::string &path, const std::string &body = {})
    {
        return server.request(method, "/api/v1" + path, manager, body);
    }

    // Must stay declared above the server: members are initialised in order, and the server's
    // options hold a reference to this one.
    FixtureYear::Ids ids;
    HttpTestServer server{options(ids)};
    httplib::Headers user, supervisor, manager;
};

} // namespace

TEST_F(FormControlsRoutesTest, RightsTable)
{
    const std::string id = std::to_string(ids.controlIntraTable);
    const std::string form = std::to_string(ids.formF11);
    // Bodies are chosen so that a route gives the same status when the supervisor and then the
    // manager send it. The blank ovt-import expects 400 from those who may write and 403 from the
    // plain user, so the refusal of rights comes before that of the text.
    const struct {
        std::string method, path, body;
        int reader, writer; // status for a caller who may and one who may not
        bool changes;
    } routes[] = {
        {"GET", "/form-controls/validation-context", "", 200, 200, false},
        {"GET", "/form-controls/forms", "", 200, 200, false},
        {"GET", "/form-controls/forms/" + form + "/tables", "", 200, 200, false},
        {"GET", "/form-controls/all-records", "", 200, 200, false},
        {"POST", "/form-controls/ovt-import", R"({"text":"  "})", 400, 403, true},
        {"POST", "/form-controls/bulk-import", R"({"controls":[]})", 200, 403, true},
        {"GET", "/form-controls?kind=interTable&formName=Ф11", "", 200, 200, false},
        {"GET", "/form-controls/" + id, "", 200, 200, false},
        {"POST", "/form-controls", R"({"leftExpression":"СТР1","rightExpression":"СТР2","kind":"interForm"})", 201, 403, true},
        {"PATCH", "/form-controls/" + id, R"({"comment":"права"})", 200, 403, true},
        {"DELETE", "/form-controls", R"({"ids":[]})", 204, 403, true},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.method + " " + r.path);
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, {}, r.body).status, 401);
        // The plain user reads like the others but may not change: GET of all-records expects 200,
        // DELETE with an empty id list expects 403 where the supervisor gets 204.
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, user, r.body).status, r.changes ? r.writer : r.reader);
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, supervisor, r.body).status, r.reader);
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, manager, r.body).status, r.reader);
    }
}

TEST_F(FormControlsRoutesTest, ReadsAndTheirRefusals)
{
    const JsonValue forms = call("GET", "/form-controls/forms").answer();
    ASSERT_EQ(forms["forms"].size(), 2u);
    EXPECT_EQ(forms["forms"][0]["formName"], "Ф11");
    EXPECT_EQ(forms["forms"][1]["calculated"], true);
    const JsonValue tables = call("GET", "/form-controls/forms/" + std::to_string(ids.formF11) + "/tables").answer();
    EXPECT_EQ(tables["tables"][0]["formId"], ids.formF11);
    EXPECT_EQ(tables["tables"][0]["tableName"], "(1000)");

    // A malformed id gives 400 and a well-formed but unknown one 404. A list request without any
    // query is no error and answers with an empty list. The hexadecimal form is accepted too: an
    // id of 26 would be sent as 0x1a.
    runHttpCases(server, {
        {"bad id", "GET", "/api/v1/form-controls/x", manager, "", 400, R"({"error":"Invalid id"})"},
        {"unknown id", "GET", "/api/v1/form-controls/999999", manager, "", 404, R"({"error":"Not found"})"},
        {"bad form id", "GET", "/api/v1/form-controls/forms/zz/tables", manager, "", 400, R"({"error":"Invalid formId"})"},
        {"no query", "GET", "/api/v1/form-controls", manager, "", 200, R"({"controls":[]})"},
        {"hex id", "GET", "/api/v1/form-controls/0x" + QString::number(ids.controlIntraTable, 16).toStdString(), manager,
         "", 200, ""},
    });

    // The number of controls a query finds; the query must already be percent-encoded where it
    // holds Cyrillic.
    const auto count = [&](const std::string &query) {
        return call("GET", "/form-controls?" + query).answer()["controls"].size();
    };
    EXPECT_EQ(count("kind=interForm"), 1u);
    // An empty origin or one made of unknown names does not narrow the list, so both still count
    // 1. A known origin does, and "ai" leaves 0.
    EXPECT_EQ(count("kind=interForm&origin="), 1u);
    EXPECT_EQ(count("kind=interForm&origin=nonsense,other"), 1u);
    EXPECT_EQ(count("kind=interForm&origin=ai"), 0u);
    // %D0%A4 is the letter Ф in UTF-8, so the form name reads Ф11.
    EXPECT_EQ(count("kind=intraTable&formName=%D0%A411&tableName=(1000)"), 2u);
    // Without a kind, a comment text searches every kind.
    EXPECT_EQ(count("commentContains=%D1%81%D1%82%D1%80%D0%BE%D0%BA"), 2u);
}

TEST_F(FormControlsRoutesTest, Changes)
{
    // An interForm control drops the form and table sent with it, and the id 77 is ignored in
    // favour of one given by the store. The raw string needs its own delimiter because the body
    // contains a bracket followed by a quote, which would end a plain one.
    const JsonValue created =
        call("POST", "/form-controls",
             R"x({"formName":"ф11","tableName":"(1000)","leftExpression":"СТР1","rightExpression":"СТР2","kind":"interForm","id":77})x")
            .answer();
    EXPECT_TRUE(created["formName"].is_null());
    EXPECT_TRUE(created["tableName"].is_null());
    EXPECT_NE(created["id"], 77);

    const std::string id = std::to_string(ids.controlInterTable);
    // The patch names one field; the left expression and form name must keep their stored values,
    // in the answer and on a later read.
    const HttpTestServer::Result patched = call("PATCH", "/form-controls/" + id, R"({"comment":"Новый"})");
    ASSERT_EQ(patched.status, 200);
    EXPECT_EQ(patched.answer()["comment"], "Новый");
    EXPECT_EQ(patched.answer()["leftExpression"], "Т[1000]СТР1ГР3");
    const JsonValue stored = call("GET", "/form-controls/" + id).answer();
    EXPECT_EQ(stored["comment"], "Новый");
    EXPECT_EQ(stored["formName"], "Ф11");
    EXPECT_EQ(call("PATCH", "/form-controls/999999", R"({"comment":"x"})").status, 404);

    runHttpCases(server, {
        {"ids not a list", "DELETE", "/api/v1/form-controls", manager, R"({"ids":5})", 400,
         R"({"error":"ids must be array"})"},
        {"ids of text", "DELETE", "/api/v1/form-controls", manager, R"({"ids":["a"]})", 400, ""},
        {"malformed body", "POST", "/api/v1/form-controls/bulk-import", manager, "{", 400, ""},
        {"body not an object", "POST", "/api/v1/form-controls", manager, "[1]", 400, ""},
        {"replaceAll of text", "POST", "/api/v1/form-controls/bulk-import", manager, R"({"replaceAll":"yes"})", 400, ""},
        {"mode of a number", "POST", "/api/v1/form-controls/ovt-import", manager, R"({"text":"x","mode":3})", 400, ""},
        {"blank text", "POST", "/api/v1/form-controls/ovt-import", manager, R"({"text":" \n "})", 400,
         R"({"error":"В файле нет данных."})"},
    });

    // The second line uses "=>", which is not a relation, so one line is stored and one refused.
    // The report counts lines from 1, gives the reason, then repeats the line as it came, with an
    // empty line after it.
    const JsonValue imported = call("POST", "/form-controls/ovt-import",
                                    R"({"text":"\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=\",\"СТР2ГР3\",\"\",\"ok\"\n\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=>\",\"СТР2ГР3\",\"\",\"no\"","mode":"append"})")
                                   .answer();
    EXPECT_EQ(imported["inserted"], 1);
    EXPECT_EQ(imported["rejected"], 1);
    EXPECT_EQ(imported["mismatchedText"],
              "Строка 2: Недопустимый знак сравнения: =>\n\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=>\",\"СТР2ГР3\",\"\",\"no\"\n\n");

    // A replace with every line refused keeps the controls.
    const size_t before = call("GET", "/form-controls/all-records").answer()["controls"].size();
    const JsonValue refused = call("POST", "/form-controls/ovt-import", R"({"text":"\"Ф11\"","mode":"replace"})").answer();
    EXPECT_EQ(refused["inserted"], 0);
    EXPECT_EQ(refused["rejected"], 1);
    EXPECT_EQ(call("GET", "/form-controls/all-records").answer()["controls"].size(), before);

    // Without replaceAll an empty list changes nothing; with it the same empty list clears the
    // store, unlike the exchange file replace above.
    EXPECT_EQ(call("POST", "/form-controls/bulk-import", R"({"controls":[]})").answer()["inserted"], 0);
    EXPECT_EQ(call("GET", "/form-controls/all-records").answer()["controls"].size(), before);
    EXPECT_EQ(call("POST", "/form-controls/bulk-import", R"({"replaceAll":true,"controls":[]})").answer()["inserted"], 0);
    EXPECT_EQ(call("GET", "/form-controls/all-records").answer()["controls"].size(), 0u);
    // Deleting an empty list succeeds even when no controls are left.
    EXPECT_EQ(call("DELETE", "/form-controls", R"({"ids":[]})").status, 204);
}
