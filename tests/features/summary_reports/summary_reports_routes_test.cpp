/*
 * Exercises the summary report HTTP routes end to end: listing, creating, changing, deleting,
 * legacy export and import, recalculation and the included hospitals. Test data is written
 * straight into the databases of a running HttpTestServer, users log in for bearer headers, and
 * the checks look at status codes, JSON answers and stored rows. The list test and the hospitals
 * test prepare their own server, while the tests in between share a fixture with two reports, a
 * form and five callers of different rights. That fixture can also turn the stored state into one
 * string, so a refused call is shown to have changed nothing by comparing the string before and
 * after.
 */
#include "core/utils/legacy_text.h"
#include "support/fixture_year.h"

#include <QDir>
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The ids of the answer's reports, in order.
std::vector<qint64> idsOf(const HttpTestServer::Result &r)
{
    // An answer that is no object, or a list that is no list, is an error
    // here, not an empty list.
    const JsonValue answer = r.answer();
    // An object without the key yields the empty default and an explicit null passes the check
    // below too, so the throw is left for values of some other type.
    const JsonValue reports = answer.value("reports", JsonValue::array());
    // The raw body goes into the message, so a failing test shows what the server really answered.
    if (!answer.is_object() || !(reports.is_array() || reports.is_null()))
        throw std::invalid_argument("no list of reports: " + r.body);
    std::vector<qint64> ids;
    // A report without an id adds 0 instead of being skipped, so the result keeps the length of
    // the list and the comparison with the expected ids fails visibly.
    for (const JsonValue &report : reports.elements())
        ids.push_back(report.value("id", qint64(0)));
    return ids;
}

} // namespace

// Checks who sees which reports. The three reports and their assignments are spread so that user,
// supervisor and manager get different lists, and the ids are compared as vectors, which makes
// their order part of the expectation.
TEST(SummaryReportsRoutesTest, TheListFollowsTheSummaryReportRight)
{
    HttpTestServer server;
    LocalDatabase &db = *server.context().databases().main;
    // The manager's list is compared as a whole, so a report already present in the database would
    // break the expected values.
    db.execute(QStringLiteral("DELETE FROM summary_reports"));
    // Returns the new row's id. The expected lists below are built from these ids, so no case
    // depends on fixed id numbers.
    const auto add = [&db](const QString &title, int sort, bool calculated) {
        return db.rawInsert(
            QStringLiteral("INSERT INTO summary_reports (title, sort, date_update, use_for_calculated_forms) "
                           "VALUES (?, ?, 0, ?)"),
            {title, sort, calculated ? 1 : 0});
    };
    const qint64 first = add(QStringLiteral("Первый"), 0, true);
    const qint64 second = add(QStringLiteral("Второй"), 1, false);
    const qint64 third = add(QStringLiteral("Третий"), 2, true);

    const AppUserRecord plain = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    const AppUserRecord boss = server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    // This user gets no assignment, and as nothing below refers to the id, the returned record is
    // not kept.
    server.addUser(QStringLiteral("nobody"), QStringLiteral("pw"));
    // The supervisor is linked to the first report alone, so the answers with and without
    // forAdmin=1 differ: three reports against one.
    for (const auto &[user, report] :
         {std::pair{plain.id, second}, std::pair{plain.id, third}, std::pair{boss.id, first}})
        db.rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                     {user, report});
    const auto asPlain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
    const auto asBoss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto asNobody = HttpTestServer::bearer(server.login(QStringLiteral("nobody"), QStringLiteral("pw")));
    const auto asManager = HttpTestServer::bearer(server.loginAsManager());

    // The two flags count when their value is exactly 1: "true" and "yes" give the same list as
    // leaving the flag out. forAdmin=1 widens the list for a supervisor but not for a plain user.
    // The calculated filter works on top of the caller's right: the plain user holds second and
    // third, the calculated reports are first and third, so third alone remains.
    const struct {
        const char *name;
        httplib::Headers caller;
        std::string query;
        std::vector<qint64> expected;
    } cases[] = {
        {"plain user", asPlain, "", {second, third}},
        {"plain user asking for all", asPlain, "?forAdmin=1", {second, third}},
        {"user without assignments", asNobody, "?forAdmin=1", {}},
        {"supervisor without forAdmin", asBoss, "", {first}},
        {"supervisor for the users screen", asBoss, "?forAdmin=1", {first, second, third}},
        {"supervisor with another forAdmin", asBoss, "?forAdmin=true", {first}},
        {"manager", asManager, "", {first, second, third}},
        {"calculated forms", asManager, "?forCalculatedForms=1", {first, third}},
        {"calculated forms of a user", asPlain, "?forCalculatedForms=1", {third}},
        {"calculated forms with another value", asManager, "?forCalculatedForms=yes", {first, second, third}},
    };
    for (const auto &c : cases) {
        const auto r = server.request("GET", "/api/v1/summary-reports" + c.query, c.caller);
        // The status has to be settled first. An error object has no "reports" key, idsOf would
        // read it as an empty list, and the case of the user without assignments would then match
        // by accident.
        ASSERT_EQ(r.status, 200) << c.name << " " << r.body;
        EXPECT_EQ(idsOf(r), c.expected) << c.name;
    }
    // No headers are sent at all, so this is the caller without a login, not one without rights.
    EXPECT_EQ(server.request("GET", "/api/v1/summary-reports").status, 401);
}

namespace {

// S1 ("Свод") is assigned to the plain user and to one supervisor; S2
// ("Другой") to nobody; the other supervisor and the stranger have nothing.
class SummaryReportsWriteRoutesTest : public ::testing::Test {
protected:
    // Builds the state in order of dependence: the data rows and assignments carry the ids of the
    // reports and users inserted before them, and a user has to exist before the login that yields
    // the header.
    void SetUp() override
    {
        db().execute(QStringLiteral("DELETE FROM summary_reports"));
        // The header fields are filled with values that differ from empty, so a later change can
        // show which of them it resets and which it leaves alone.
        report = db().rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, "
                                               "date_update, orvanta_1_id, use_for_calculated_forms) "
                                               "VALUES ('Свод', '[1]', 0, 0, 'R1', 1)"));
        // Its sort of 1 is the highest here, which is why the next report created is expected to
        // get 2.
        other = db().rawInsert(
            QStringLiteral("INSERT INTO summary_reports (title, sort, date_update) VALUES ('Другой', 1, 0)"));
        // Gives both reports a stored value in the separate form data database, so the snapshot
        // has something to lose if a refused call deletes or overwrites data.
        for (qint64 id : {report, other})
            server.context().databases().userFormData->execute(
                QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                               "\"row\", data) VALUES (?, 0, 2025, 999, 9, 9, 7)"),
                {id});
        // The form and its table "(9)" are the target of the import line in RightsTable, which
        // names the form by this id.
        rightsForm = db().rawInsert(
            QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES ('Права', 'Права', 0, 0)"));
        db().rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, "
                                      "float_type, scan) VALUES (?, '(9)', '', 1, 1, 0, 0)"),
                       {rightsForm});
        const AppUserRecord plainUser = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        const AppUserRecord bossUser =
            server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        // Kept as a member because a test later looks up this supervisor's assignments by id. The
        // other records serve just the inserts here.
        lonerUser = server.addUser(QStringLiteral("loner"), QStringLiteral("pw"), AppUserType::supervisor);
        server.addUser(QStringLiteral("stranger"), QStringLiteral("pw"));
        // The second report is deliberately left without a link, so it stands for a report that no
        // one but the manager may touch.
        for (qint64 user : {plainUser.id, bossUser.id})
            db().rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                           {user, report});
        plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        stranger = HttpTestServer::bearer(server.login(QStringLiteral("stranger"), QStringLiteral("pw")));
        boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        loner = HttpTestServer::bearer(server.login(QStringLiteral("loner"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());
    }

    // Reaches the main database, which holds reports, forms, users and assignments. Rows of
    // summary_data are in userFormData and have to be queried there.
    LocalDatabase &db() { return *server.context().databases().main; }
    // Everything a refused call could have touched.
    std::string snapshot()
    {
        // Joins report headers, assignments and stored values into one text. The ORDER BY clauses
        // make equal contents give equal text, whatever order the rows are stored in. If the two
        // reports had the ids 1 and 2, the data part after SetUp would read "1:7|2:7|".
        std::string out;
        for (const SqlRow &row : db().rawQuery(QStringLiteral(
                 "SELECT id, title, include_administration, need_recalc, date_recalc, date_update, orvanta_1_id, "
                 "use_for_calculated_forms FROM summary_reports ORDER BY id")))
            for (const char *c : {"id", "title", "include_administration", "need_recalc", "date_recalc", "date_update",
                                  "orvanta_1_id", "use_for_calculated_forms"})
                out += row.toString(c).toStdString() + "|";
        for (const SqlRow &row : db().rawQuery(
                 QStringLiteral("SELECT user_id, summary_report_id FROM user_summary_reports ORDER BY 1, 2")))
            out += row.toString("user_id").toStdString() + ">" + row.toString("summary_report_id").toStdString() + "|";
        for (const SqlRow &row : server.context().databases().userFormData->rawQuery(
                 QStringLiteral("SELECT summary_report_id, table_id, data FROM summary_data ORDER BY 1, 2")))
            out += row.toString("summary_report_id").toStdString() + ":" + row.toString("data").toStdString() + "|";
        return out;
    }
    // Adds the API prefix and sends the request as the manager when no caller is given. A null
    // caller therefore does not mean an anonymous one: the test without a login calls
    // server.request directly with empty headers.
    HttpTestServer::Result call(const std::string &method, const std::string &path, const std::string &body = {},
                                const httplib::Headers *who = nullptr)
    {
        return server.request(method, "/api/v1" + path, who ? *who : manager, body);
    }

    // Constructed together with the fixture object and so ready when SetUp runs. GoogleTest makes
    // a new fixture object for each test, which gives each its own server.
    HttpTestServer server;
    // Row ids, zero until SetUp stores what the inserts return.
    qint64 report = 0, other = 0, rightsForm = 0;
    AppUserRecord lonerUser;
    // Ready bearer headers, filled at the end of SetUp. RightsTable also compares their addresses
    // to tell which caller is at work.
    httplib::Headers plain, stranger, boss, loner, manager;
};

} // namespace

// Runs each route as an anonymous caller and as four logged-in ones. The rows share one database
// and the permitted calls really change it, so the order of the table matters: the deletions stand
// last because the rows above still need both reports.
TEST_F(SummaryReportsWriteRoutesTest, RightsTable)
{
    const std::string s1 = std::to_string(report);
    const std::string s2 = std::to_string(other);
    // After JSON decoding the text is one legacy line: value 5, year 2025, the form id, the table
    // "(9)" and two cell coordinates. The backslashes escape the quotes for JSON, and the one
    // after "(9)" also keeps the bracket and quote from ending the raw literal early.
    const std::string oneLine =
        R"({"text":"\"5\",\"2025\",\")" + std::to_string(rightsForm) + R"(\",\"(9)\",\"2\",\"2\"","isRps":true})";
    // The two refusals are distinct texts: one says that the action is for supervisors at all, the
    // other that the caller lacks this particular report.
    const std::string supervisorsOnly = "Нет доступа: действие доступно только управляющему";
    const std::string noRight = "Нет доступа к сводному отчёту";
    // The numbers are the expected statuses per caller. With S1 assigned, a plain user may export,
    // recalculate and see the hospitals but not change, import or delete; a supervisor may do both
    // kinds on S1 and none on S2. The manager passes everywhere without an assignment. In the last
    // row S2 is already gone through the row before it, and the manager still gets 204.
    const struct {
        std::string method, path, body;
        // plain user with S1, supervisor with S1, supervisor with nothing, service manager
        int plainUser, supervisor, lonely, manager;
    } routes[] = {
        {"POST", "/summary-reports", R"({"title":"Новый"})", 403, 201, 201, 201},
        {"PATCH", "/summary-reports/" + s1, R"({"title":"Иной"})", 403, 200, 403, 200},
        {"PATCH", "/summary-reports/" + s2, R"({"title":"Иной"})", 403, 403, 403, 200},
        {"PATCH", "/summary-reports/" + s2, R"({"includeAdministration":[2]})", 403, 403, 403, 200},
        {"GET", "/summary-reports/" + s1 + "/export-legacy?year=2025", "", 200, 200, 403, 200},
        {"GET", "/summary-reports/" + s2 + "/export-legacy?year=2025", "", 403, 403, 403, 200},
        {"POST", "/summary-reports/" + s1 + "/import-legacy", oneLine, 403, 200, 403, 200},
        {"POST", "/summary-reports/" + s2 + "/import-legacy", oneLine, 403, 403, 403, 200},
        {"POST", "/summary-reports/" + s1 + "/recalculate", "", 200, 200, 403, 200},
        {"POST", "/summary-reports/" + s2 + "/recalculate", "", 403, 403, 403, 200},
        {"GET", "/summary-reports/" + s1 + "/included-hospitals", "", 200, 200, 403, 200},
        {"GET", "/summary-reports/" + s2 + "/included-hospitals", "", 403, 403, 403, 200},
        {"DELETE", "/summary-reports", R"({"ids":[)" + s2 + "]}", 403, 403, 403, 204},
        // One id the caller has no right to refuses the whole list.
        {"DELETE", "/summary-reports", R"({"ids":[)" + s1 + "," + s2 + "]}", 403, 403, 403, 204},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.method + " " + r.path + " " + r.body);
        const std::string before = snapshot();
        // Anonymous calls are expected to get 401 on each route, so the table has no column for
        // them. They run first, while the reports of the row still exist.
        EXPECT_EQ(server.request(r.method, "/api/v1" + r.path, {}, r.body).status, 401);
        EXPECT_EQ(snapshot(), before);
        const struct {
            const char *who;
            const httplib::Headers *caller;
            int expected;
        } callers[] = {{"plain user", &plain, r.plainUser},
                       {"supervisor without reports", &loner, r.lonely},
                       {"supervisor with S1", &boss, r.supervisor},
                       {"service manager", &manager, r.manager}};
        // The manager comes last on purpose: in the deletion rows that call really removes the
        // reports, and the other callers must have been refused while they were still there.
        for (const auto &c : callers) {
            SCOPED_TRACE(c.who);
            // Taken anew for each caller, because an earlier one in the same row may have written
            // with permission, as the supervisors do when they create a report.
            const std::string untouched = snapshot();
            const auto answer = call(r.method, r.path, r.body, c.caller);
            EXPECT_EQ(answer.status, c.expected) << answer.body;
            if (c.expected == 403) {
                // Plain users hear the guard of the supervisors' routes,
                // everyone else the missing right.
                const bool guarded = r.method != "GET" && r.path.find("/recalculate") == std::string::npos;
                // The caller is recognised by the address of its headers. A plain user who patches
                // S1 hears that the action is for supervisors; the same user exporting S2 hears of
                // the missing right, and so does the supervisor without reports who patches S1.
                EXPECT_EQ(answer.answer()["error"], c.caller == &plain && guarded ? supervisorsOnly : noRight);
                EXPECT_EQ(snapshot(), untouched) << "a refused call wrote something";
            }
        }
    }
    // The stranger, a plain user with nothing, may not even read.
    EXPECT_EQ(call("GET", "/summary-reports/" + s1 + "/export-legacy?year=2025", "", &stranger).answer(),
              JsonValue::parse(R"({"error":"Нет доступа к сводному отчёту"})"));
}

// The report a supervisor creates is hers at once: listed for her on the
// next request and open to her changes, with no new login.
TEST_F(SummaryReportsWriteRoutesTest, ACreatedReportBelongsToItsCreator)
{
    // This supervisor starts without assignments, so whatever she can see or change afterwards
    // comes from this call.
    const auto created = call("POST", "/summary-reports", R"({"title":"Свод по Северному району"})", &loner);
    ASSERT_EQ(created.status, 201) << created.body;
    const qint64 id = created.answer()["id"].get<qint64>();
    const auto listed = call("GET", "/summary-reports", "", &loner);
    ASSERT_EQ(listed.status, 200);
    // Exactly one entry: the new report is there and the two from SetUp stay hidden from her.
    ASSERT_EQ(listed.answer()["reports"].size(), 1u) << listed.body;
    EXPECT_EQ(listed.answer()["reports"][0]["title"], "Свод по Северному району");
    // Uses the header from SetUp. Without the new assignment this would be a 403, as RightsTable
    // shows for the same supervisor and S1.
    EXPECT_EQ(call("PATCH", "/summary-reports/" + std::to_string(id), R"({"includeAdministration":[1]})", &loner).status,
              200);
    // Counts the rows, so a doubled assignment would fail as well as a missing one.
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT 1 FROM user_summary_reports WHERE user_id = ? AND "
                                           "summary_report_id = ?"),
                            {lonerUser.id, id})
                  .size(),
              1);
    // The service manager needs no assignment and gets none.
    const auto byManager = call("POST", "/summary-reports", "{}");
    ASSERT_EQ(byManager.status, 201);
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT 1 FROM user_summary_reports WHERE summary_report_id = ?"),
                            {byManager.answer()["id"].get<qint64>()})
                  .size(),
              0);
}

// Ill-typed or malformed input is the caller's fault: 400 with a text that
// names the key, and nothing written.
TEST_F(SummaryReportsWriteRoutesTest, BadInputIsRefusedWithItsKey)
{
    const std::string s1 = std::to_string(report);
    // The manager sends all of these, so no refusal can come from a missing right. A wrong
    // container and a wrong element get different texts for the same key: "x" is not a list, while
    // ["1"] is a list whose element is not a number. A boolean does not pass as a number either.
    // An unreadable id gives 400, a well-formed but unknown one 404, and a year that is no number
    // is answered like a missing year.
    const struct {
        std::string method, path, body;
        int status;
        std::string error;
    } cases[] = {
        {"PATCH", "/summary-reports/" + s1, R"({"includeAdministration":"x"})", 400,
         "includeAdministration: ожидается список"},
        {"PATCH", "/summary-reports/" + s1, R"({"includeAdministration":["1"]})", 400,
         "includeAdministration: ожидается число"},
        {"PATCH", "/summary-reports/" + s1, R"({"useForCalculatedForms":"yes"})", 400,
         "useForCalculatedForms: ожидается логическое значение"},
        {"PATCH", "/summary-reports/" + s1, R"({"title":5})", 400, "title: ожидается строка"},
        {"PATCH", "/summary-reports/" + s1, R"({"orvanta1Id":[]})", 400, "orvanta1Id: ожидается строка"},
        {"PATCH", "/summary-reports/abc", "{}", 400, "Invalid id"},
        {"PATCH", "/summary-reports/999999", "{}", 404, "Not found"},
        {"POST", "/summary-reports", R"({"title":5})", 400, "title: ожидается строка"},
        {"DELETE", "/summary-reports", R"({"ids":"x"})", 400, "ids: ожидается список"},
        {"DELETE", "/summary-reports", R"({"ids":["1"]})", 400, "ids: ожидается число"},
        {"DELETE", "/summary-reports", R"({"ids":[true]})", 400, "ids: ожидается число"},
        {"POST", "/summary-reports/" + s1 + "/import-legacy", R"({"isRps":"no"})", 400,
         "isRps: ожидается логическое значение"},
        {"POST", "/summary-reports/" + s1 + "/import-legacy", R"({"year":"2025"})", 400, "year: ожидается число"},
        {"POST", "/summary-reports/" + s1 + "/import-legacy", R"({"text":5})", 400, "text: ожидается строка"},
        {"POST", "/summary-reports/x/import-legacy", "{}", 400, "Invalid id"},
        {"POST", "/summary-reports/999999/import-legacy", "{}", 404, "Not found"},
        {"GET", "/summary-reports/" + s1 + "/export-legacy", "", 400, "year query parameter is required"},
        {"GET", "/summary-reports/" + s1 + "/export-legacy?year=x", "", 400, "year query parameter is required"},
        {"GET", "/summary-reports/x/export-legacy?year=2025", "", 400, "Invalid id"},
        {"POST", "/summary-reports/x/recalculate", "", 400, "Invalid id"},
        {"POST", "/summary-reports/999999/recalculate", "", 404, "Not found"},
        {"GET", "/summary-reports/999999/included-hospitals", "", 404, "Not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
        const std::string before = snapshot();
        const auto r = call(c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // The whole object is compared, so an additional key beside the error would fail too.
        EXPECT_EQ(r.answer(), JsonValue::object({{"error", c.error}}));
        EXPECT_EQ(snapshot(), before);
    }
}

// Walks one report through its life, with later steps building on earlier ones: the changed
// header, then the added form and value for export, then import, and deletion at the very end.
TEST_F(SummaryReportsWriteRoutesTest, AnswersAndTheirEdges)
{
    const std::string id = std::to_string(report);
    // Create: the title as sent, or the default one.
    auto created = call("POST", "/summary-reports", "{}");
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.answer()["title"], "Сводный отчёт");
    // The reports from SetUp have the sorts 0 and 1, so the new one goes behind them with 2.
    EXPECT_EQ(created.answer()["sort"], 2);
    EXPECT_EQ(created.answer()["includeAdministration"], JsonValue::array());
    // A title of blanks counts as sent: it is neither trimmed nor replaced by the default.
    EXPECT_EQ(call("POST", "/summary-reports", R"({"title":"  "})").answer()["title"], "  ");
    // Valid JSON is not enough, the body has to be an object.
    EXPECT_EQ(call("POST", "/summary-reports", "[1]").status, 400);
    EXPECT_EQ(call("POST", "/summary-reports", R"({"title":5})").status, 400);

    // A header change stores the whole header; a composition change only the composition.
    auto patched = call("PATCH", "/summary-reports/" + id, R"({"title":"Только название"})");
    ASSERT_EQ(patched.status, 200);
    // Just the title was sent, yet 'R1' has become empty and the calculated flag false, while the
    // composition [1] survives. Whoever changes one header field has to send the others along to
    // keep them.
    EXPECT_EQ(patched.answer()["orvanta1Id"], "");
    EXPECT_EQ(patched.answer()["useForCalculatedForms"], false);
    EXPECT_EQ(patched.answer()["includeAdministration"], JsonValue::parse("[1]"));
    patched = call("PATCH", "/summary-reports/" + id, R"({"includeAdministration":[4,2.7],"title":"Нет"})");
    // The presence of includeAdministration makes this a composition change, so the title in the
    // same body is ignored. Fractions are cut, not rounded: 2.7 becomes 2.
    EXPECT_EQ(patched.answer()["includeAdministration"], JsonValue::parse("[4,2]"));
    EXPECT_EQ(patched.answer()["title"], "Только название");
    // Null clears the composition, unlike a string, which is refused as ill-typed.
    EXPECT_EQ(
        call("PATCH", "/summary-reports/" + id, R"({"includeAdministration":null})").answer()["includeAdministration"],
        JsonValue::array());

    // Export: "rps" in any case gives the ids, anything else the names; the year is required.
    const qint64 form = db().rawInsert(
        QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES ('Ф1', 'Ф1', 0, 0)"));
    const qint64 table = db().rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, "
                                                       "fixed_columns, fixed_rows, float_type, scan) VALUES (?, "
                                                       "'(1000)', '', 1, 1, 0, 0)"),
                                        {form});
    // One value, 5 at column 2 and row 2 of 2025, which the export below is expected to return as
    // its single line.
    server.context().databases().userFormData->execute(
        QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", \"row\", "
                       "data) VALUES (?, 0, 2025, ?, 2, 2, 5)"),
        {report, table});
    // Returns the status together with the text, because an answer without bytesBase64 also
    // decodes to an empty string and would look like an empty export. The bytes are decoded first,
    // so the expected strings can be written as ordinary UTF-8.
    const auto exported = [&](const std::string &query) {
        const auto r = call("GET", "/summary-reports/" + id + "/export-legacy" + query);
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(r.answer().value("bytesBase64", "")));
        return std::pair{r.status, decodeBytes(bytes).toStdString()};
    };
    // The line format is value, year, form, table and the two coordinates, all quoted, ended by CR
    // and LF.
    const std::string byId = "\"5\",\"2025\",\"" + std::to_string(form) + "\",\"(1000)\",\"2\",\"2\"\r\n";
    EXPECT_EQ(exported("?year=2025&format=RPS"), std::pair(200, byId));
    // Leaving the format out gives the ids as well; the names appear when another format is asked
    // for.
    EXPECT_EQ(exported("?year=2025"), std::pair(200, byId));
    EXPECT_EQ(exported("?year=2025&format=xls"), std::pair(200, std::string("\"5\",\"2025\",\"Ф1\",\"(1000)\",\"2\",\"2\"\r\n")));
    // A year without values is a success with empty content, not an error.
    EXPECT_EQ(exported("?year=2024"), std::pair(200, std::string()));

    // Import: the report as loaded back; an unknown id stores nothing.
    const std::string line = R"({"text":"\"7\",\"2025\",\")" + std::to_string(form) + R"(\",\"(1000)\",\"3\",\"3\"","isRps":true})";
    // Puts 7 into another cell than the exported value, using the id form of the line as isRps is
    // true.
    const auto imported = call("POST", "/summary-reports/" + id + "/import-legacy", line);
    ASSERT_EQ(imported.status, 200) << imported.body;
    EXPECT_EQ(imported.answer()["needRecalc"], false);
    EXPECT_TRUE(imported.answer().contains("dateRecalc"));
    // The line itself is the one just accepted, so the unknown report id is the sole reason for
    // the refusal.
    EXPECT_EQ(call("POST", "/summary-reports/999999/import-legacy", line).answer(),
              JsonValue::parse(R"({"error":"Not found"})"));
    // The values are kept in another database than the reports, so the 404 alone would not prove
    // that none were stored under the unknown id.
    EXPECT_EQ(server.context()
                  .databases()
                  .userFormData->rawQuery(QStringLiteral("SELECT * FROM summary_data WHERE summary_report_id = 999999"))
                  .size(),
              0);
    const auto nothing = call("POST", "/summary-reports/" + id + "/import-legacy", R"({"text":"","isRps":true})");
    // An import that yields no line is an error, in contrast to the empty export above.
    EXPECT_EQ(nothing.status, 400);
    EXPECT_EQ(nothing.answer()["error"], "Не импортировано ни одной строки: проверьте год 2025, соответствие .rps/.rpd и "
                                         "имена формы/таблицы.");

    // Recalculate and delete.
    EXPECT_EQ(call("POST", "/summary-reports/999999/recalculate").answer(),
              JsonValue::parse(R"({"error":"Not found"})"));
    const auto recalculated = call("POST", "/summary-reports/" + id + "/recalculate");
    EXPECT_EQ(recalculated.status, 200);
    EXPECT_EQ(recalculated.answer()["id"], report);
    // Deletion asks for the end state: an unknown id, a missing body and the same id given twice
    // are all answered with 204.
    EXPECT_EQ(call("DELETE", "/summary-reports", R"({"ids":[999999]})").status, 204);
    EXPECT_EQ(call("DELETE", "/summary-reports", "").status, 204);
    EXPECT_EQ(call("DELETE", "/summary-reports", R"({"ids":[)" + id + "," + id + "]}").status, 204);
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT id FROM summary_reports WHERE id = ?"), {report}).size(), 0);
}

// Shows that the hospital list depends on two things, the right to the report and the caller's own
// administrations.
TEST(SummaryReportsIncludedHospitalsRoute, ListsTheLeavesTheCallerMaySee)
{
    HttpTestServer::Options options;
    FixtureYear::Ids ids;
    // The hook fills ids by reference while the server's root is being prepared, so ids is
    // declared before the server and read after its construction.
    options.prepareRoot = [&ids](const QString &root) {
        FixtureYear y = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
        // The fixture object is local to the hook, so its ids are copied out before it is closed.
        ids = y.ids();
        y.close();
    };
    HttpTestServer server(options);
    const AppUserRecord plain = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    LocalDatabase &db = *server.context().databases().main;
    // The first link opens the report to the plain user, who would otherwise get 403. The second
    // ties the user to the southern hospital, which narrows the list to that one.
    db.rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                 {plain.id, ids.summaryReport});
    db.rawInsert(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                 {plain.id, ids.orgSouthHospital});
    const std::string path = "/api/v1/summary-reports/" + std::to_string(ids.summaryReport) + "/included-hospitals";
    const auto asManager = server.request("GET", path, HttpTestServer::bearer(server.loginAsManager()));
    ASSERT_EQ(asManager.status, 200) << asManager.body;
    // The manager has no such links and sees the three hospitals the fixture's report covers.
    EXPECT_EQ(asManager.answer()["hospitals"].size(), 3u);
    EXPECT_EQ(asManager.answer()["hospitals"][0]["title"], "ЦРБ Северная");
    const auto asPlain =
        server.request("GET", path, HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw"))));
    ASSERT_EQ(asPlain.status, 200) << asPlain.body;
    // Comparing the complete answer proves that the other hospitals are absent and that an entry
    // consists of id and title.
    EXPECT_EQ(asPlain.answer(), JsonValue::parse(R"({"hospitals":[{"id":)" + std::to_string(ids.orgSouthHospital) +
                                                 R"(,"title":"Больница Южная"}]})"));
    // Asked as the manager, who is not stopped by a missing right, so the 404 stands for the
    // missing report itself.
    EXPECT_EQ(server.request("GET", "/api/v1/summary-reports/999999/included-hospitals",
                             HttpTestServer::bearer(server.loginAsManager()))
                  .status,
              404);
}
