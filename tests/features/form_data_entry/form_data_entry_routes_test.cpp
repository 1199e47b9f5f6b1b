/*
 * Sends HTTP requests to the form data entry routes of a test server and checks status codes,
 * answer bodies and, after writes, the rows left in the year's database. The fixture builds a
 * server on a fixture year before each test and logs in callers with different rights, so a test
 * only picks a caller and a path. Broad checks are tables of cases handed to runHttpCases; checks
 * that depend on earlier writes send their requests one at a time, and there the order of the
 * requests matters. Expected values rest on the contents of the fixture year, such as the value 10
 * at column 4, row 4 of the organisation's table.
 */
#include "form_data_entry_test_stores.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Callers of the rights table: no token, a user without assignments, a user
// assigned to «ЦРБ Северная» and to the summary report, a supervisor with
// the same assignments, a supervisor without any, the service manager.
struct Callers {
    // Stays default-constructed: an empty header set carries no Authorization header, which is
    // what the 401 answers are checked with.
    httplib::Headers none;
    httplib::Headers plain;
    httplib::Headers assigned;
    httplib::Headers assignedSupervisor;
    // The supervisor without assignments. RightsRow::supervisor is the answer for this caller,
    // while the supervisor with assignments has the separate assignedSupervisor field.
    httplib::Headers supervisor;
    httplib::Headers manager;
};

class FormDataEntryRoutesTest : public ::testing::Test {
protected:
    // GoogleTest runs this on a new fixture object for each test, so the cells a test writes,
    // clears or deletes do not carry over to the next one.
    void SetUp() override
    {
        // Has to come first: the call receives year by name and both year and server are
        // dereferenced from the next lines on.
        server = FormDataEntryTestStores::serverOnFixtureYear(year);
        server->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        const AppUserRecord assignedUser = server->addUser(QStringLiteral("assigned"), QStringLiteral("pw"));
        // The organisation right and the summary report right are two separate assignments. The
        // user needs the first for the routes with hospitalId and the second for those under
        // summary-reports.
        year->assignUserToAdministration(assignedUser.id, year->ids().orgNorthHospital);
        year->assignUserToSummaryReport(assignedUser.id, year->ids().summaryReport);
        // No assignment follows for this supervisor. Being a supervisor must not by itself open an
        // organisation or a report, and the 403 answers for this caller depend on it staying so.
        server->addUser(QStringLiteral("chief"), QStringLiteral("pw"), AppUserType::supervisor);
        const AppUserRecord head = server->addUser(QStringLiteral("head"), QStringLiteral("pw"), AppUserType::supervisor);
        year->assignUserToAdministration(head.id, year->ids().orgNorthHospital);
        year->assignUserToSummaryReport(head.id, year->ids().summaryReport);
        callers.assignedSupervisor = HttpTestServer::bearer(server->login(QStringLiteral("head"), QStringLiteral("pw")));
        callers.plain = HttpTestServer::bearer(server->login(QStringLiteral("plain"), QStringLiteral("pw")));
        callers.assigned = HttpTestServer::bearer(server->login(QStringLiteral("assigned"), QStringLiteral("pw")));
        callers.supervisor = HttpTestServer::bearer(server->login(QStringLiteral("chief"), QStringLiteral("pw")));
        callers.manager = HttpTestServer::bearer(server->loginAsManager());
    }

    // The ids come from the fixture year, so paths and bodies are put together from these helpers
    // and hold no fixed numbers for existing rows.
    std::string org() const { return std::to_string(year->ids().orgNorthHospital); }
    std::string table() const { return std::to_string(year->ids().tableF11_1000); }
    // Only the prefix up to the report id. Tests append "/tables/<id>/...", "/forms/<id>/..." or
    // "/formula-bundles" to it.
    std::string summary() const { return "/api/v1/form-data-entry/summary-reports/" + std::to_string(year->ids().summaryReport); }

    // Declared before the server, so it is destroyed after it: members go in reverse order of
    // declaration, and the year outlives the server that was set up on it.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    Callers callers;
};

// One route with the status each caller must get. The rows are filled by position, so the five
// numbers after the body follow the order none, plain, assigned, supervisor, manager, and an
// optional sixth is the supervisor with assignments.
struct RightsRow {
    std::string name;
    std::string method;
    std::string path;
    std::string body;
    // The assigned supervisor's answer is the assigned user's unless the
    // route is for supervisors only.
    int none, plain, assigned, supervisor, manager;
    // Empty means "same as assigned". The GET sum needs its own number: the assigned user gets 403
    // there and the supervisor with the same organisation 200.
    std::optional<int> assignedSupervisor = std::nullopt;
};

} // namespace

TEST_F(FormDataEntryRoutesTest, RightsTable)
{
    const std::string t = "/api/v1/form-data-entry/tables/" + table();
    const std::string h = "?hospitalId=" + org();
    const std::string s = summary() + "/tables/" + table();
    const std::string f = summary() + "/forms/" + std::to_string(year->ids().formF11);
    // One valid change, enough for callers with the right to get 200. The same body serves the
    // organisation's cells and the summary cells, as both routes read a "changes" list.
    const std::string patch = R"({"changes": [{"column": 4, "row": 4, "value": 1}]})";
    // Three kinds of right show in the numbers. Lookup, meta and layout need only a login; routes
    // on an organisation or a report need the assignment, whatever the type of user; the GET sum
    // and the title merge also need a supervisor. The rows write to one shared year, and DELETE
    // must answer 204 to three callers, so it has to succeed on a table that is already empty too.
    const std::vector<RightsRow> rows = {
        {"navigation", "GET", "/api/v1/form-data-entry/administration/" + org() + "/table-navigation", "", 401, 403, 200, 403, 200},
        {"lookup", "GET", "/api/v1/form-data-entry/tables/lookup?formName=11&tableName=1000", "", 401, 200, 200, 200, 200},
        {"meta", "GET", t + "/meta", "", 401, 200, 200, 200, 200},
        {"layout", "GET", t + "/layout", "", 401, 200, 200, 200, 200},
        {"fill context", "GET", t + "/fill-context" + h, "", 401, 403, 200, 403, 200},
        {"cells", "GET", t + "/cells" + h, "", 401, 403, 200, 403, 200},
        // A supervisor without organisations reads none of them here either.
        {"summed", "GET", t + "/cells-summed?hospitalIds=" + org(), "", 401, 403, 403, 403, 200, 200},
        {"summed in the body", "POST", t + "/cells-summed", R"({"hospitalIds": [)" + org() + "]}", 401, 403, 200, 403,
         200},
        {"patch", "PATCH", t + "/cells" + h, patch, 401, 403, 200, 403, 200},
        {"put", "PUT", t + "/cells" + h, R"({"cellValues": []})", 401, 403, 200, 403, 200},
        {"delete", "DELETE", t + "/cells" + h, "", 401, 403, 204, 403, 204},
        {"summary fill context", "GET", s + "/fill-context", "", 401, 403, 200, 403, 200},
        {"breakdown", "GET", s + "/lpu-breakdown?kind=cell&gridCol=0&gridRow=0", "", 401, 403, 200, 403, 200},
        {"summary patch", "PATCH", s + "/cells", patch, 401, 403, 200, 403, 200},
        {"summary delete", "DELETE", s + "/cells", "", 401, 403, 204, 403, 204},
        {"recalculate table", "POST", s + "/recalculate", "", 401, 403, 200, 403, 200},
        {"recalculate form", "POST", f + "/recalculate", "", 401, 403, 200, 403, 200},
        {"calculated table", "POST", s + "/recalculate-calculated", "{}", 401, 403, 200, 403, 200},
        {"calculated form", "POST", f + "/recalculate-calculated", R"({"roundResults": true})", 401, 403, 200, 403, 200},
        {"figures of many tables", "POST", "/api/v1/form-data-entry/formula-bundles",
         R"({"hospitalId": )" + org() + R"(, "tableIds": [)" + table() + "]}", 401, 403, 200, 403, 200},
        {"summary figures of many tables", "POST", summary() + "/formula-bundles", R"({"tableIds": [)" + table() + "]}",
         401, 403, 200, 403, 200},
        {"merge titles", "POST", t + "/titles/merge", R"({"rowIndex": 1, "colIndex": 3, "mergeToRow": 1, "mergeToCol": 4})",
         401, 403, 403, 200, 200, 200},
    };
    std::vector<HttpCase> cases;
    for (const RightsRow &r : rows) {
        // Pairs each caller's headers with the expected status. A row without a sixth number falls
        // back to the assigned user's: "delete" gives 204 for the assigned supervisor, while
        // "merge titles" gives its explicit 200 and not the assigned user's 403.
        const std::pair<const httplib::Headers *, int> byCaller[] = {
            {&callers.none, r.none},
            {&callers.plain, r.plain},
            {&callers.assigned, r.assigned},
            {&callers.assignedSupervisor, r.assignedSupervisor.value_or(r.assigned)},
            {&callers.supervisor, r.supervisor},
            {&callers.manager, r.manager}};
        // Has to keep the order of byCaller, because both are read with the same index; a swap
        // would put the wrong caller's name on a failing case.
        const char *names[] = {"no token",         "plain user", "assigned user", "supervisor with organisations",
                               "supervisor without", "service manager"};
        // The bound is the length of both arrays, so a new caller needs an entry in each and a
        // higher bound. The case name joins row and caller, as in "cells / plain user".
        for (int i = 0; i < 6; ++i)
            cases.push_back({r.name + " / " + names[i], r.method, r.path, *byCaller[i].first, r.body,
                             byCaller[i].second, {}});
    }
    runHttpCases(*server, cases);
}

TEST_F(FormDataEntryRoutesTest, InputErrorsAndTheirOrder)
{
    // Builds the JSON list [1,2,...,501], one id more than the 500 tables a request may name, so
    // it is the shortest list that must be refused. The comma is put before each element but the
    // first.
    std::string manyIds = "[";
    for (int i = 1; i <= 501; ++i)
        manyIds += (i > 1 ? "," : "") + std::to_string(i);
    manyIds += "]";
    const std::string t = "/api/v1/form-data-entry/tables/" + table();
    const std::string s = summary() + "/tables/" + table();
    const auto &m = callers.manager;
    // Where two things are wrong at once, the expected answer fixes which check comes first. The
    // plain user with an empty hospitalId has no right either, yet gets 400, so the parameter is
    // checked before the right. A blank form name counts as given and ends in 404, while a missing
    // table name is 400. Row -1 is a readable number and so 404. In a batch without "replace", the
    // element {"column": "x"} is passed over and gives applied 0. An unknown table is 404 for
    // layout, but in a bundle request it only leaves the list empty.
    runHttpCases(*server, {
        {"bad administration id", "GET", "/api/v1/form-data-entry/administration/x/table-navigation", m, "", 400,
         R"({"error": "Invalid administration id"})"},
        {"bad table id before hospitalId", "GET", "/api/v1/form-data-entry/tables/x/cells", m, "", 400,
         R"({"error": "Invalid tableId"})"},
        {"empty hospitalId is 400, not 403", "GET", t + "/cells?hospitalId=", callers.plain, "", 400,
         R"({"error": "hospitalId query parameter is required"})"},
        {"lookup without names", "GET", "/api/v1/form-data-entry/tables/lookup?formName=11", m, "", 400,
         R"({"error": "formName and tableName query parameters are required"})"},
        {"lookup of blanks finds nothing", "GET", "/api/v1/form-data-entry/tables/lookup?formName=%20&tableName=1000", m,
         "", 404, R"({"error": "Table not found"})"},
        {"lookup spellings", "GET", "/api/v1/form-data-entry/tables/lookup?formName=%D1%8411&tableName=%D0%A2(1000)", m,
         "", 200, R"({"tableId": )" + table() + "}"},
        {"layout of no table", "GET", "/api/v1/form-data-entry/tables/999999/layout", m, "", 404,
         R"({"error": "Table not found"})"},
        {"bad summary ids", "GET", "/api/v1/form-data-entry/summary-reports/x/tables/1/fill-context", m, "", 400,
         R"({"error": "Invalid summaryReportId or tableId"})"},
        {"bad form id", "POST", summary() + "/forms/x/recalculate", m, "", 400,
         R"({"error": "Invalid summaryReportId or formId"})"},
        {"kind of another case", "GET", s + "/lpu-breakdown?kind=Cell&gridCol=0&gridRow=0", m, "", 400,
         R"({"error": "kind, gridCol and gridRow query parameters are required"})"},
        {"negative row", "GET", s + "/lpu-breakdown?kind=cell&gridCol=0&gridRow=-1", m, "", 404,
         R"({"error": "Breakdown not available"})"},
        {"list body of a batch", "PATCH", t + "/cells?hospitalId=" + org(), m, "[1]", 400,
         R"({"error": "JSON body must be an object"})"},
        {"list body of a summary batch", "PATCH", s + "/cells", m, "[1]", 400, R"({"error": "JSON body must be an object"})"},
        {"list body of a calculated recalculation", "POST", s + "/recalculate-calculated", m, "[1]", 400,
         R"({"error":"JSON body must be an object"})"},
        {"rounding that is no truth value", "POST", s + "/recalculate-calculated", m, R"({"roundResults": 1})", 400,
         R"({"error":"roundResults: ожидается логическое значение"})"},
        {"rounding of a form that is no truth value", "POST",
         summary() + "/forms/" + std::to_string(year->ids().formF11) + "/recalculate-calculated", m,
         R"({"roundResults": "yes"})", 400, ""},
        {"replace that is no truth value", "PATCH", s + "/cells", m,
         R"({"replace": "yes", "changes": [{"column": 4, "row": 5, "value": 2}]})", 400,
         R"({"error": "replace: ожидается логическое значение"})"},
        // The summary right is checked before the body is read.
        {"summary right before the body", "PATCH", s + "/cells", callers.plain, "not json", 403,
         R"({"error": "Нет доступа к сводному отчёту"})"},
        {"empty batch", "PATCH", t + "/cells?hospitalId=" + org(), m, R"({"changes": [{"column": "x"}]})", 200,
         R"({"ok": true, "applied": 0})"},
        {"summed without readable ids", "GET", t + "/cells-summed?hospitalIds=x,,y", m, "", 200, R"({"cellValues": []})"},
        {"merge of a bad table id", "POST", "/api/v1/form-data-entry/tables/x/titles/merge", m, "{}", 400,
         R"({"error": "Invalid tableId"})"},
        {"merge without its last corner", "POST", t + "/titles/merge", m, R"({"rowIndex": 1, "colIndex": 3, "mergeToRow": 1})",
         400, ""},
        {"merge of one cell", "POST", t + "/titles/merge", m,
         R"({"rowIndex": 1, "colIndex": 3, "mergeToRow": 1, "mergeToCol": 3})", 400,
         R"({"error": "mergeTableTitleCells: нужно ≥2 ячеек"})"},
        {"merge to a far end", "POST", t + "/titles/merge", m,
         R"({"rowIndex": 1, "colIndex": 3, "mergeToRow": 2147483647, "mergeToCol": 4})", 400, ""},
        {"merge with an ill-typed size", "POST", t + "/titles/merge", m,
         R"({"rowIndex": 1, "colIndex": 3, "mergeToRow": 1, "mergeToCol": 4, "fontSize": "12"})", 400, ""},
        {"figures without an organisation", "POST", "/api/v1/form-data-entry/formula-bundles", m,
         R"({"tableIds": [1]})", 400, R"({"error": "hospitalId: ожидается целое число"})"},
        {"figures of an organisation named as text", "POST", "/api/v1/form-data-entry/formula-bundles", m,
         R"({"hospitalId": ")" + org() + R"(", "tableIds": [1]})", 400, R"({"error": "hospitalId: ожидается целое число"})"},
        {"figures of ill-typed tables", "POST", "/api/v1/form-data-entry/formula-bundles", m,
         R"({"hospitalId": )" + org() + R"(, "tableIds": ["1"]})", 400, ""},
        {"figures of too many tables", "POST", "/api/v1/form-data-entry/formula-bundles", m,
         R"({"hospitalId": )" + org() + R"(, "tableIds": )" + manyIds + "}", 400,
         R"({"error": "Не больше 500 таблиц за один запрос"})"},
        {"figures of no table", "POST", "/api/v1/form-data-entry/formula-bundles", m,
         R"({"hospitalId": )" + org() + R"(, "tableIds": [999999]})", 200, R"({"bundles": []})"},
        {"summary figures of a bad report id", "POST", "/api/v1/form-data-entry/summary-reports/x/formula-bundles", m,
         R"({"tableIds": [1]})", 400, R"({"error": "Некорректный идентификатор сводного отчёта"})"},
        {"summary figures of too many tables", "POST", summary() + "/formula-bundles", m,
         R"({"tableIds": )" + manyIds + "}", 400, R"({"error": "Не больше 500 таблиц за один запрос"})"},
    });
}

TEST_F(FormDataEntryRoutesTest, AnswersFollowTheCallersRightsAndYear)
{
    const std::string t = "/api/v1/form-data-entry/tables/" + table();
    const std::string s = summary() + "/tables/" + table();
    // The breakdown lists only organisations the caller may reach.
    const JsonValue breakdown =
        server->request("GET", s + "/lpu-breakdown?kind=cell&gridCol=0&gridRow=0", callers.assigned).answer();
    // Fatal on failure, because the next lines index rows 0 and 1.
    ASSERT_EQ(breakdown["dataRows"].size(), 2u);
    EXPECT_EQ(breakdown["dataRows"][0][0], "ЦРБ Северная");
    EXPECT_EQ(breakdown["dataRows"][1][0], "Всего");

    // Summary writes land on the report's own values whatever "reportId" says.
    EXPECT_EQ(server->request("PATCH", s + "/cells?reportId=5", callers.manager,
                              R"({"changes": [{"column": 5, "row": 5, "value": 7}]})")
                  .status,
              200);
    // Reads the stored row straight from the database, since the answer of the route does not show
    // the report_id. The names are quoted because both are SQL keywords.
    EXPECT_EQ(year->userData().rawQuery("SELECT report_id FROM summary_data WHERE \"column\" = 5 AND \"row\" = 5")[0]
                  .toInt("report_id"),
              0);
    // {"replace": true}: cleared and written at once.
    EXPECT_EQ(server->request("PATCH", s + "/cells", callers.manager,
                              R"({"replace": true, "changes": [{"column": 4, "row": 5, "value": 2}]})")
                  .answer(),
              JsonValue::parse(R"({"ok": true, "applied": 1})"));
    EXPECT_EQ(server->request("GET", s + "/fill-context", callers.manager).answer()["cellValues"],
              JsonValue::parse(R"([{"column": 4, "row": 5, "value": 2.0}])"));
    // The reportId is passed over here as well: the delete has to reach the value just written
    // without one, and the fill context then holds an empty list, not a missing key.
    EXPECT_EQ(server->request("DELETE", s + "/cells?reportId=5", callers.manager).status, 204);
    EXPECT_EQ(server->request("GET", s + "/fill-context", callers.manager).answer()["cellValues"], JsonValue::array());

    // A zero in a batch deletes its cell and still counts as applied.
    EXPECT_EQ(server->request("PATCH", t + "/cells?hospitalId=" + org(), callers.assigned,
                              R"({"changes": [{"column": 4, "row": 4, "value": 0}, {"column": 4, "row": 5, "value": 9}]})")
                  .answer(),
              JsonValue::parse(R"({"ok": true, "applied": 2})"));
    EXPECT_FALSE(year->cell(year->ids().orgNorthHospital, year->ids().tableF11_1000, 4, 4));
    EXPECT_EQ(year->cell(year->ids().orgNorthHospital, year->ids().tableF11_1000, 4, 5), 9);

    // Summed cells of several organisations, a repeated id counted once.
    const std::string south = std::to_string(year->ids().orgSouthHospital);
    // Names the southern organisation twice. The five entries are the number the manager also gets
    // in SummedCellsFollowTheOrganisationRight when it is named once.
    const JsonValue summed =
        server->request("GET", t + "/cells-summed?hospitalIds=" + south + "," + south, callers.manager).answer();
    EXPECT_EQ(summed["cellValues"].size(), 5u);
}

// A replacement must bring its whole list, every element well typed, before
// anything is cleared: a missing, null or ill-typed list, or one bad element,
// is refused and the table keeps every value it had. Only an explicit empty
// list clears the table.
TEST_F(FormDataEntryRoutesTest, MalformedReplacementChangesNothing)
{
    const std::string path = "/api/v1/form-data-entry/tables/" + table() + "/cells?hospitalId=" + org();
    // Counts the rows of the whole data table, so a loss in any organisation or table would show
    // as well, not only in the one addressed.
    const auto stored = [&] { return year->userData().rawQuery("SELECT COUNT(*) AS n FROM data")[0].toInt("n"); };
    const auto before = stored();
    // With no rows at the start, "nothing was cleared" would hold for a route that clears
    // everything, so the test stops here in that case.
    ASSERT_GT(before, 0);
    // A null answer means only the status is compared, as for the body that is itself a list. The
    // other texts name the first bad place: for {"column": "a"} that is cellValues[0].column,
    // although row and value are missing too. An empty body is answered like {}. In the case with
    // two elements the first is valid, so a route that wrote while still checking would be caught.
    const struct {
        const char *body;
        const char *answer;
    } refused[] = {
        {"", R"({"error": "cellValues: ожидается список"})"},
        {"{}", R"({"error": "cellValues: ожидается список"})"},
        {R"({"cellValues": null})", R"({"error": "cellValues: ожидается список"})"},
        {"[7]", nullptr},
        {R"({"cellValues": [7]})", R"({"error": "cellValues[0]: ожидается объект"})"},
        {R"({"cellValues": [{"column": "a"}]})", R"({"error": "cellValues[0].column: ожидается целое число"})"},
        {R"({"cellValues": [{"column": 4, "row": 4, "value": 1}, {"column": 3, "row": 3, "value": "x"}]})",
         R"({"error": "cellValues[1].value: ожидается число"})"},
        {R"({"cellValues": [{"column": 4, "row": 4.5, "value": 1}]})",
         R"({"error": "cellValues[0].row: ожидается целое число"})"},
        {R"({"cellValues": "x"})", R"({"error": "cellValues: ожидается список"})"},
        {R"({"cellValues": {"4_4": 1}})", R"({"error": "cellValues: ожидается список"})"},
        {R"({"cellValues": true})", R"({"error": "cellValues: ожидается список"})"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.body);
        const auto r = server->request("PUT", path, callers.manager, c.body);
        EXPECT_EQ(r.status, 400) << r.body;
        if (c.answer) {
            EXPECT_EQ(r.answer(), JsonValue::parse(c.answer));
        }
        // Checked after each body and not once at the end, so a failure points to the request that
        // changed the table, by way of SCOPED_TRACE.
        EXPECT_EQ(stored(), before);
    }
    // The accepted counterpart. The answer is just "ok", without the "applied" number that the
    // batch route returns.
    const auto r = server->request("PUT", path, callers.manager, R"({"cellValues": []})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"ok": true})"));
    // The fixture year has a value at column 4, row 4, so its absence shows that the empty list
    // did clear the table.
    EXPECT_FALSE(year->cell(year->ids().orgNorthHospital, year->ids().tableF11_1000, 4, 4));

    // The summary table's replacement alike.
    const std::string summaryPath = summary() + "/tables/" + table() + "/cells";
    // The summary values lie in a table of their own, so the count above would not notice a change
    // to them.
    const auto summaryCells = [&] {
        return year->userData().rawQuery("SELECT COUNT(*) AS n FROM summary_data")[0].toInt("n");
    };
    const auto summaryBefore = summaryCells();
    ASSERT_GT(summaryBefore, 0);
    // On the summary route a replacement is a PATCH with "replace": true. The flag makes the list
    // compulsory and its elements strict: {"column": "a"} is refused here, while a plain batch
    // passes over such an element.
    for (const char *body : {R"({"replace": true})", R"({"replace": true, "changes": null})",
                             R"({"replace": true, "changes": [{"column": "a"}]})",
                             R"({"replace": true, "changes": [{"column": 4, "row": 4, "value": "x"}]})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(server->request("PATCH", summaryPath, callers.manager, body).status, 400);
        EXPECT_EQ(summaryCells(), summaryBefore);
    }
    EXPECT_EQ(server->request("PATCH", summaryPath, callers.manager, R"({"replace": true, "changes": []})").answer(),
              JsonValue::parse(R"({"ok": true, "applied": 0})"));
    // The count covers all of summary_data and the request clears one table of one report, so the
    // check asks for fewer rows and not for none.
    EXPECT_LT(summaryCells(), summaryBefore);
}

// The fill context answers its cells as the cell value list; the compact
// runs only when asked for.
// A write names its cells by whole numbers on every writing route: a column
// or row with a fraction is refused whole, in the replacement's words, and
// nothing of the request is written (cutting 4.7 to 4 would write another
// cell than the one sent). A whole number written as 4.0 is that number.
TEST_F(FormDataEntryRoutesTest, CellsOfAWriteAreWholeNumbers)
{
    const std::string t = "/api/v1/form-data-entry/tables/" + table() + "/cells?hospitalId=" + org();
    const std::string s = summary() + "/tables/" + table() + "/cells";
    // Flattens both value tables into one text, so that an overwritten value is noticed and not
    // only a changed number of rows. Sorting by the first six columns makes two dumps comparable
    // whatever order the rows come back in. The separator keeps neighbours apart: without it 1, 23
    // and 12, 3 would both read 123.
    const auto stored = [&] {
        QString out;
        for (const char *sql :
             {"SELECT * FROM data ORDER BY 1, 2, 3, 4, 5, 6", "SELECT * FROM summary_data ORDER BY 1, 2, 3, 4, 5, 6"})
            for (const SqlRow &row : year->userData().rawQuery(QString::fromLatin1(sql)))
                for (const QVariant &v : row.values())
                    out += v.toString() + QLatin1Char(';');
        return out;
    };
    // The four ways to write cells. They differ in method, in the name of the list and in the keys
    // before it, so the body can be put together in one place; for the last route it begins
    // {"replace": true, "changes": [.
    const struct {
        const char *name;
        const char *method;
        std::string path;
        std::string key;
        std::string head; // the body's keys before the list
    } routes[] = {
        {"organisation batch", "PATCH", t, "changes", ""},
        {"organisation replacement", "PUT", t, "cellValues", ""},
        {"summary batch", "PATCH", s, "changes", ""},
        {"summary replacement", "PATCH", s, "changes", R"("replace": true, )"},
    };
    // Each entry is the inside of the list without its brackets. In the third one the first
    // element is valid, and it must not be written either. 1e300 has no fraction but does not fit
    // an integer type, and it is refused with the same text.
    const struct {
        const char *elements;
        const char *refused; // the failing key after the list's name
    } bodies[] = {
        {R"({"column": 4.7, "row": 4, "value": 1})", "[0].column"},
        {R"({"column": 4, "row": 4.5, "value": 1})", "[0].row"},
        {R"({"column": 4, "row": 4, "value": 1}, {"column": -0.5, "row": 4, "value": 2})", "[1].column"},
        {R"({"column": 4, "row": 1e300, "value": 1})", "[0].row"},
    };
    const QString before = stored();
    // An empty dump would make the comparisons below hold without showing anything.
    ASSERT_FALSE(before.isEmpty());
    for (const auto &route : routes) {
        for (const auto &body : bodies) {
            SCOPED_TRACE(std::string(route.name) + " " + body.elements);
            // Every route gets every body, sixteen requests in all. For the replacement by PUT the
            // first one is {"cellValues": [{"column": 4.7, "row": 4, "value": 1}]}.
            const auto answer = server->request(route.method, route.path, callers.manager,
                                                "{" + route.head + "\"" + route.key + "\": [" + body.elements + "]}");
            EXPECT_EQ(answer.status, 400) << answer.body;
            JsonValue expected = JsonValue::object();
            // The text starts with the list's own name, so the same bad element reads
            // "changes[0].column: ..." on the batch routes and "cellValues[0].column: ..." on PUT.
            expected.set("error", QString::fromStdString(route.key + body.refused + ": ожидается целое число"));
            EXPECT_EQ(answer.answer(), expected);
            EXPECT_EQ(stored(), before);
        }
    }
    // Runs after the refusals because these requests do write, and the comparisons above need the
    // tables untouched.
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        const auto answer = server->request(route.method, route.path, callers.manager,
                                            "{" + route.head + "\"" + route.key
                                                + R"(": [{"column": 4.0, "row": 7, "value": 3}]})");
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    // The organisation's batch and its replacement both name column 4, row 7, so the value must be
    // there after the second has cleared the table. It also shows that 4.0 was stored as column 4.
    EXPECT_EQ(year->cell(year->ids().orgNorthHospital, year->ids().tableF11_1000, 4, 7), 3);
}

TEST_F(FormDataEntryRoutesTest, FillContextAnswersCellValuesUnlessRunsAreAsked)
{
    const std::string t = "/api/v1/form-data-entry/tables/" + table() + "/fill-context?hospitalId=" + org();
    const std::string s = summary() + "/tables/" + table() + "/fill-context";
    // Puts the summary table into a known state of exactly two cells, on which the expected lists
    // and runs below depend; hence the fatal check.
    ASSERT_EQ(server->request("PATCH", summary() + "/tables/" + table() + "/cells", callers.manager,
                              R"({"replace": true, "changes": [{"column": 4, "row": 5, "value": 2}, {"column": 4, "row": 6, "value": 3}]})")
                  .status,
              200);
    const JsonValue organisation = server->request("GET", t, callers.manager).answer();
    EXPECT_FALSE(organisation.contains("cellRuns"));
    ASSERT_TRUE(organisation["cellValues"].is_array());
    // The first cell of the list is the fixture's own value, as this test writes only to the
    // summary table.
    EXPECT_EQ(organisation["cellValues"][0], JsonValue::parse(R"({"column": 4, "row": 4, "value": 10.0})"));
    // Looks at the raw text of the answer: the order of the keys, no blanks, and 10.0 written with
    // its decimal. A comparison of parsed values does not see the layout of the text.
    EXPECT_NE(server->request("GET", t, callers.manager).body.find(R"({"column":4,"row":4,"value":10.0})"),
              std::string::npos);
    EXPECT_TRUE(organisation.contains("formId") && organisation.contains("hospitalTitle"));
    const JsonValue summaryValues = server->request("GET", s, callers.manager).answer();
    // The summary's fill context has neither key, which is where the two answers differ besides
    // their cells.
    EXPECT_FALSE(summaryValues.contains("formId") || summaryValues.contains("hospitalTitle"));
    EXPECT_EQ(summaryValues["cellValues"],
              JsonValue::parse(R"([{"column": 4, "row": 5, "value": 2.0}, {"column": 4, "row": 6, "value": 3.0}])"));
    EXPECT_FALSE(summaryValues.contains("cellRuns"));
    const JsonValue runs = server->request("GET", s + "?cells=runs", callers.manager).answer();
    // One flat list of numbers: column 4, first row 5, a run of 2 rows, then the values 2 and 3
    // for rows 5 and 6. A gap in the rows or another column would not fit in this run.
    EXPECT_EQ(runs["cellRuns"], JsonValue::parse("[4, 5, 2, 2, 3]"));
    EXPECT_FALSE(runs.contains("cellValues"));
    // The parameter is joined with "&" because this path already has its hospitalId, while the
    // summary path above has no query and takes "?". The leading 4 is the column of the first run.
    EXPECT_EQ(server->request("GET", t + "&cells=runs", callers.manager).answer()["cellRuns"][0], 4);
}

// Summed cells are organisation data: a supervisor is refused a sum over
// any organisation outside their assignments, and one without assignments
// reads none.
TEST_F(FormDataEntryRoutesTest, SummedCellsFollowTheOrganisationRight)
{
    // A supervisor with one organisation and no summary report, so the answers below can rest on
    // the organisation right alone.
    const AppUserRecord boss = server->addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    year->assignUserToAdministration(boss.id, year->ids().orgNorthHospital);
    const auto restricted = HttpTestServer::bearer(server->login(QStringLiteral("boss"), QStringLiteral("pw")));
    const std::string south = std::to_string(year->ids().orgSouthHospital);
    const std::string path = "/api/v1/form-data-entry/tables/" + table() + "/cells-summed?hospitalIds=";
    const auto summed = [&](const httplib::Headers &who, const std::string &ids) {
        return server->request("GET", path + ids, who);
    };
    EXPECT_EQ(summed(restricted, south).status, 403);
    EXPECT_EQ(summed(restricted, south).answer(), JsonValue::parse(R"({"error": "Нет доступа к учреждению"})"));
    // One organisation outside the assignments refuses the whole sum, even though the other is
    // allowed; a sum over only the permitted part would look complete to the caller.
    EXPECT_EQ(summed(restricted, south + "," + org()).status, 403);
    // Within the assignments the answer must equal the manager's, so the right decides whether
    // there is an answer and never changes the figures.
    EXPECT_EQ(summed(restricted, org()).answer(), summed(callers.manager, org()).answer());
    EXPECT_EQ(summed(callers.manager, south).answer()["cellValues"].size(), 5u);
    EXPECT_EQ(summed(callers.supervisor, south).status, 403);
    EXPECT_EQ(summed(callers.supervisor, org()).status, 403);
    // Nothing named: nothing to refuse, nothing summed.
    EXPECT_EQ(summed(callers.supervisor, "").answer(), JsonValue::parse(R"({"cellValues": []})"));
}

// The table look-up folds Cyrillic case as the form look-up does: a table
// named with a lower-case letter is found under any spelling.
TEST_F(FormDataEntryRoutesTest, TableLookUpFoldsCyrillicCase)
{
    // Adds a form and a table of its own, since the case to check needs a table whose stored name
    // is a lower-case letter.
    const qint64 formId = year->addForm(QStringLiteral("Ф77"), QStringLiteral("Форма"), 50);
    const qint64 tableId = year->addTable(formId, QStringLiteral("б"), QStringLiteral("Таблица"), 1, 1, 3, 3);
    // Besides the two letter cases, the name is tried in brackets and with a letter put before it.
    // Each must find the same table.
    for (const char *spelling : {"%D0%B1", "%D0%91", "(%D0%B1)", "%D0%A2%D0%B1"}) {
        SCOPED_TRACE(spelling);
        // The names are already percent-encoded. An escape takes exactly two hex digits, so in
        // "%D1%8477" the final 77 is the plain number of the form.
        const auto r = server->request(
            "GET", std::string("/api/v1/form-data-entry/tables/lookup?formName=%D1%8477&tableName=") + spelling,
            callers.manager);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.answer()["tableId"], tableId);
    }
}

// The failure text of every route of the group, as clients know them: each
// failure kind on each route that has it.
TEST_F(FormDataEntryRoutesTest, FailureTextsOfEveryRoute)
{
    const std::string base = "/api/v1/form-data-entry";
    const std::string t = base + "/tables/" + table();
    const std::string h = "?hospitalId=" + org();
    const std::string s = summary() + "/tables/" + table();
    const auto &m = callers.manager;
    // Texts that several routes share are kept once, so the cases also check that these routes
    // word the same failure alike.
    const std::string invalidTable = R"({"error": "Invalid tableId"})";
    const std::string hospitalRequired = R"({"error": "hospitalId query parameter is required"})";
    const std::string noHospital = R"({"error": "Нет доступа к учреждению"})";
    const std::string notFound = R"({"error": "Table not found"})";
    const std::string invalidSummaryTable = R"({"error": "Invalid summaryReportId or tableId"})";
    const std::string invalidSummaryForm = R"({"error": "Invalid summaryReportId or formId"})";
    std::vector<HttpCase> cases = {
        {"navigation: bad id", "GET", base + "/administration/1x/table-navigation", m, "", 400,
         R"({"error": "Invalid administration id"})"},
        {"navigation: no right", "GET", base + "/administration/" + org() + "/table-navigation", callers.supervisor, "",
         403, noHospital},
        {"lookup: no table name", "GET", base + "/tables/lookup?formName=11&tableName=", m, "", 400,
         R"({"error": "formName and tableName query parameters are required"})"},
        {"lookup: nothing found", "GET", base + "/tables/lookup?formName=11&tableName=9999", m, "", 404, notFound},
        {"meta: no table", "GET", base + "/tables/999999/meta", m, "", 404, notFound},
        {"fill context: no table", "GET", base + "/tables/999999/fill-context" + h, m, "", 404, notFound},
        {"summary fill context: no table", "GET", summary() + "/tables/999999/fill-context", m, "", 404, notFound},
        {"summed: not a supervisor", "GET", t + "/cells-summed?hospitalIds=" + org(), callers.assigned, "", 403,
         R"({"error": "Нет доступа: действие доступно только управляющему"})"},
        {"summed: bad table id", "GET", base + "/tables/x/cells-summed?hospitalIds=1", m, "", 400, invalidTable},
        {"breakdown: no breakdown", "GET", s + "/lpu-breakdown?kind=row&gridCol=0&gridRow=999", m, "", 404,
         R"({"error": "Breakdown not available"})"},
        {"breakdown: no kind", "GET", s + "/lpu-breakdown?gridCol=0&gridRow=0", m, "", 400,
         R"({"error": "kind, gridCol and gridRow query parameters are required"})"},
        {"replacement: list body", "PUT", t + "/cells" + h, m, "[1]", 400, ""},
        // A whole-number table (two header rows) refuses a fraction by name.
        {"batch: a fraction", "PATCH", t + "/cells" + h, m, R"({"changes": [{"column": 4, "row": 4, "value": 18.5}]})",
         400, R"({"error": "В этой таблице только целые числа: строка 1, графа 3: 18.5"})"},
        {"replacement: a fraction", "PUT", t + "/cells" + h, m,
         R"({"cellValues": [{"column": 4, "row": 5, "value": 1}, {"column": 4, "row": 4, "value": 18.5}]})", 400,
         R"({"error": "В этой таблице только целые числа: строка 1, графа 3: 18.5"})"},
        {"summary batch: a fraction", "PATCH", s + "/cells", m,
         R"({"changes": [{"column": 4, "row": 4, "value": 18.5}]})", 400,
         R"({"error": "В этой таблице только целые числа: строка 1, графа 3: 18.5"})"},
    };
    for (const char *path : {"/meta", "/layout"})
        cases.push_back({std::string("bad table id: ") + path, "GET", base + "/tables/x" + path, m, "", 400, invalidTable});
    // The routes that take a hospitalId, all expected to fail in the same four ways.
    const std::pair<const char *, const char *> organisationRoutes[] = {
        {"GET", "/fill-context"}, {"GET", "/cells"}, {"PATCH", "/cells"}, {"PUT", "/cells"}, {"DELETE", "/cells"}};
    // The requests have no body, also for PATCH and PUT, and still get the answers about id,
    // parameter or right. So these checks come before the body is read: PUT without a body would
    // otherwise answer that cellValues must be a list.
    for (const auto &[method, path] : organisationRoutes) {
        const std::string name = std::string(method) + " " + path;
        cases.push_back({name + ": bad table id", method, base + "/tables/x" + path + h, m, "", 400, invalidTable});
        cases.push_back({name + ": no hospitalId", method, t + path, m, "", 400, hospitalRequired});
        cases.push_back({name + ": hospitalId not a number", method, t + path + "?hospitalId=x", m, "", 400,
                         hospitalRequired});
        // The path is complete and correct here, so the missing assignment is the only thing left
        // to refuse.
        cases.push_back({name + ": no right", method, t + path + h, callers.supervisor, "", 403, noHospital});
    }
    const std::pair<const char *, std::string> summaryTableRoutes[] = {{"GET", "/fill-context"},
                                                                       {"GET", "/lpu-breakdown"},
                                                                       {"PATCH", "/cells"},
                                                                       {"DELETE", "/cells"},
                                                                       {"POST", "/recalculate"},
                                                                       {"POST", "/recalculate-calculated"}};
    // Only the report id is bad, the table id is valid; the text names both because one message
    // serves either. The breakdown is sent without kind, gridCol and gridRow, so the ids have to
    // be checked before those parameters.
    for (const auto &[method, path] : summaryTableRoutes)
        cases.push_back({std::string(method) + " summary " + path + ": bad ids", method,
                         base + "/summary-reports/x/tables/" + table() + path, m, "", 400, invalidSummaryTable});
    // The other way round for forms: the report id is valid and the form id is not.
    for (const char *path : {"/recalculate", "/recalculate-calculated"})
        cases.push_back({std::string("form ") + path + ": bad ids", "POST", summary() + "/forms/x" + path, m, "", 400,
                         invalidSummaryForm});
    runHttpCases(*server, cases);
}
