/*
 * Tests the report form routes over HTTP and pins the status codes and JSON answers that a client
 * sees. Each test starts its own server and creates the forms and tables it needs, so ids start at
 * 1 and can be written into the paths. The cases of one runHttpCases list share that server, so a
 * case can depend on what an earlier one stored, and moving one may break others. The tests cover
 * access rights, forms and tables, table structure, and the import of structure files, where the
 * files of the year directory are checked as well.
 */
#include "core/database/user_form_data_database.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "report_forms_test_data.h"
#include "shared/services/storage/database_storage_paths.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

// The exact answer an ordinary user gets on a route reserved for managers, so the wording is
// checked along with the status 403.
const std::string kForbidden = R"x({"error":"Нет доступа: действие доступно только управляющему"})x";

// Leaves wipeConfirmed out altogether unless it is true, so the default body also shows that a
// missing flag counts as not confirmed.
std::string contentBody(const QString &content, bool wipeConfirmed = false)
{
    JsonValue body = JsonValue::object();
    body.set("content", content);
    if (wipeConfirmed)
        body.set("wipeConfirmed", true);
    return body.dump();
}

// Builds the path from the server's own root with the application's path helpers. The year has to
// be the one the server works on for the caller: the import test puts a data file in this
// directory and later looks for the backup there.
QString yearDir(const HttpTestServer &server)
{
    return yearDirectoryPath(normalizeDatabaseStorageRoot(defaultDatabaseStoragePath(server.appRoot()), server.appRoot()),
                             2025);
}

} // namespace

TEST(ReportFormsRoutesTest, RightsOnEveryRoute)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto plain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    // The routes below name form 1 and table 1, and an ordinary user's reads are expected to give
    // 200, so both must exist first. A failure here stops the test, because the cases after it
    // would mean nothing.
    ASSERT_EQ(server.request("POST", "/api/v1/report-forms", mgr, R"x({"formName":"ф1","title":"Т"})x").status, 201);
    ASSERT_EQ(server.request("POST", "/api/v1/report-forms/1/tables", mgr, R"x({"tableName":"(1)","title":"Т"})x").status,
              201);
    const std::string frs = contentBody(FrsFileService().buildFileContent(sampleFrsForm()));

    // The read flag decides what an ordinary user gets: 200 when it is set, 403 when it is not.
    struct Route {
        std::string method, path, body;
        bool read;
    };
    // Deletes of forms and tables aim at id 999, so the passes with full rights do not remove the
    // form and table the other routes rely on. The import plan is marked as no read, so an
    // ordinary user is refused there too.
    const std::vector<Route> routes = {
        {"GET", "/api/v1/report-forms", "", true},
        {"PUT", "/api/v1/report-forms/order", R"x({"orderedIds":[1]})x", false},
        {"POST", "/api/v1/report-forms", R"x({"formName":"Ф2","title":"Т"})x", false},
        {"PATCH", "/api/v1/report-forms/1", "{}", false},
        {"DELETE", "/api/v1/report-forms/999", "", false},
        {"GET", "/api/v1/report-forms/1/content-hash", "", true},
        {"GET", "/api/v1/report-forms/1/export-frs", "", true},
        {"POST", "/api/v1/report-forms/import-frs/plan", frs, false},
        {"GET", "/api/v1/report-forms/1/export-calculated-formulas", "", true},
        {"POST", "/api/v1/report-forms/1/import-calculated-formulas", "{}", false},
        {"POST", "/api/v1/report-forms/import-frs/apply", frs, false},
        {"GET", "/api/v1/report-forms/1/tables", "", true},
        {"POST", "/api/v1/report-forms/1/tables", R"x({"tableName":"(2)","title":"Т"})x", false},
        {"PATCH", "/api/v1/report-forms/tables/1", R"x({"formId":1})x", false},
        {"DELETE", "/api/v1/report-forms/tables/999", "", false},
        {"GET", "/api/v1/report-forms/tables/1/structure", "", true},
        {"PUT", "/api/v1/report-forms/tables/1/rows", R"x({"rowIndex":1,"height":15})x", false},
        {"PUT", "/api/v1/report-forms/tables/1/columns", R"x({"colIndex":1,"width":40})x", false},
        {"PUT", "/api/v1/report-forms/tables/1/titles", R"x({"rowIndex":1,"colIndex":1,"text":"А"})x", false},
        {"DELETE", "/api/v1/report-forms/tables/1/titles?rowIndex=1&colIndex=1", "", false},
    };
    std::vector<HttpCase> cases;
    for (const Route &r : routes) {
        // Two cases for each route: without a token, which must give 401, and as an ordinary user.
        // An empty expected body leaves the answer unchecked, since the list of forms, for one,
        // does not answer with an empty body.
        cases.push_back({"no token " + r.method + " " + r.path, r.method, r.path, {}, r.body, 401, ""});
        cases.push_back({"user " + r.method + " " + r.path, r.method, r.path, plain, r.body, r.read ? 200 : 403,
                         r.read ? "" : kForbidden});
    }
    // Runs before the passes with full rights, while form 1 and table 1 are as they were created,
    // so the reads can be expected to give exactly 200.
    runHttpCases(server, cases);
    // A supervisor and the service manager pass the guard of every route
    // (what the route then answers depends on what the other ran before).
    for (const auto &[who, headers] : {std::pair{"supervisor", boss}, std::pair{"manager", mgr}})
        for (const Route &r : routes) {
            const auto answer = server.request(r.method, r.path, headers, r.body);
            // Only the refusals are ruled out. A 404 for id 999 or a 400 for an incomplete body is
            // fine, because both come from behind the guard.
            EXPECT_TRUE(answer.status != 401 && answer.status != 403 && answer.status != 0)
                << who << " " << r.method << " " << r.path << ": " << answer.status << " " << answer.body;
        }
}

TEST(ReportFormsRoutesTest, FormsOrderAndTables)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    // Blanks around the name and the title have to be trimmed and the name raised to upper case: "
    // ф1 " is answered as "Ф1" with id 1 and sort 0.
    const auto created = server.request("POST", "/api/v1/report-forms", mgr, R"x({"formName":"  ф1 ","title":" Т ","calculated":true})x");
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.answer(), JsonValue::parse(R"x({"id":1,"formName":"Ф1","title":"Т","sort":0,"calculated":true})x"));
    // The second form gets id 2. The order cases need it, since a valid list has to name two
    // forms, and so does the case that patches table 1 under a form it does not belong to.
    server.request("POST", "/api/v1/report-forms", mgr, R"x({"formName":"Ф2","title":"Т2"})x");
    // The cases build on each other. The order with reals moves form 1 to the second place, so the
    // empty patch after it answers with sort 1. The "table" case creates table 1, which the table
    // patches then use: without formId they give 400, with form 2 they give 404 although form 2
    // exists, and with form 1 only the field sent changes, so scan stays 2.
    runHttpCases(server, {
        {"blank title", "POST", "/api/v1/report-forms", mgr, R"x({"formName":"Ф3","title":"  "})x", 400,
         R"x({"error":"formName and title are required"})x"},
        {"ill-typed flag", "POST", "/api/v1/report-forms", mgr, R"x({"formName":"Ф3","title":"Т","calculated":1})x", 400,
         R"x({"error":"calculated: ожидается логическое значение"})x"},
        {"order not a list", "PUT", "/api/v1/report-forms/order", mgr, R"x({"orderedIds":5})x", 400,
         R"x({"error":"orderedIds is required"})x"},
        {"order with a text", "PUT", "/api/v1/report-forms/order", mgr, R"x({"orderedIds":[1,"2"]})x", 400,
         R"x({"error":"orderedIds must be a list of integers"})x"},
        {"order repeated", "PUT", "/api/v1/report-forms/order", mgr, R"x({"orderedIds":[1,1]})x", 400,
         R"x({"error":"orderedIds must list each form once"})x"},
        {"order foreign", "PUT", "/api/v1/report-forms/order", mgr, R"x({"orderedIds":[1,7]})x", 400,
         R"x({"error":"orderedIds must match existing forms"})x"},
        {"order with reals", "PUT", "/api/v1/report-forms/order", mgr, R"x({"orderedIds":[2.0,1.7]})x", 200, R"x({"ok":true})x"},
        {"patch unknown", "PATCH", "/api/v1/report-forms/99", mgr, "{}", 404,
         R"x({"error":"Not found"})x"},
        {"patch empty", "PATCH", "/api/v1/report-forms/1", mgr, "{}", 200,
         R"x({"id":1,"formName":"Ф1","title":"Т","sort":1,"calculated":true})x"},
        {"invalid id", "GET", "/api/v1/report-forms/x/content-hash", mgr, "", 400, R"x({"error":"Invalid id"})x"},
        {"invalid form id", "GET", "/api/v1/report-forms/abc/tables", mgr, "", 400, R"x({"error":"Invalid formId"})x"},
        {"export unknown", "GET", "/api/v1/report-forms/99/export-frs", mgr, "", 404,
         R"x({"error":"Not found"})x"},
        {"formulas unknown", "GET", "/api/v1/report-forms/99/export-calculated-formulas", mgr, "", 404,
         R"x({"error":"Not found"})x"},
        {"import formulas unknown", "POST", "/api/v1/report-forms/99/import-calculated-formulas", mgr, "{}", 404,
         R"x({"error":"Not found"})x"},
        {"import formulas bad line", "POST", "/api/v1/report-forms/1/import-calculated-formulas", mgr,
         R"x({"content":"x"})x", 400, R"x({"error":"Строка 1: неверный формат условия расчёта"})x"},
        {"delete unknown", "DELETE", "/api/v1/report-forms/99", mgr, "", 404,
         R"x({"error":"Форма с id=99 не найдена"})x"},
        {"table blank", "POST", "/api/v1/report-forms/1/tables", mgr, R"x({"tableName":" ","title":"Т"})x", 400,
         R"x({"error":"tableName and title are required"})x"},
        // A table under an unknown form is refused in the words the list of
        // that form's tables is.
        {"tables of unknown", "GET", "/api/v1/report-forms/99/tables", mgr, "", 404,
         R"x({"error":"Форма с id=99 не найдена"})x"},
        {"table under unknown", "POST", "/api/v1/report-forms/99/tables", mgr, R"x({"tableName":"(1000)","title":"Т"})x",
         404, R"x({"error":"Форма с id=99 не найдена"})x"},
        {"table", "POST", "/api/v1/report-forms/1/tables", mgr, R"x({"tableName":" (1000) ","title":"Т","scan":2})x", 201,
         R"x({"id":1,"formId":1,"tableName":"(1000)","title":"Т","fixedColumns":0,"fixedRows":0,"floatType":false,"scan":2})x"},
        {"patch table without form", "PATCH", "/api/v1/report-forms/tables/1", mgr, "{}", 400,
         R"x({"error":"formId is required in body"})x"},
        {"patch table of another form", "PATCH", "/api/v1/report-forms/tables/1", mgr, R"x({"formId":2})x", 404,
         R"x({"error":"Not found"})x"},
        {"patch table", "PATCH", "/api/v1/report-forms/tables/1", mgr, R"x({"formId":1,"fixedRows":2})x", 200,
         R"x({"id":1,"formId":1,"tableName":"(1000)","title":"Т","fixedColumns":0,"fixedRows":2,"floatType":false,"scan":2})x"},
        {"hash of unknown form", "GET", "/api/v1/report-forms/99/content-hash", mgr, "", 404,
         R"x({"error":"Not found"})x"},
        {"import formulas unknown, body no object", "POST", "/api/v1/report-forms/99/import-calculated-formulas", mgr,
         "[1]", 400, R"x({"error":"JSON body must be an object"})x"},
    });
    // Shows that the reals in [2.0,1.7] were cut to 2 and 1: form 2 now comes first. Rounding
    // would have turned 1.7 into 2 and made the list a repeat.
    EXPECT_EQ(server.request("GET", "/api/v1/report-forms", mgr).answer()["forms"][0]["id"], 2);
}

TEST(ReportFormsRoutesTest, TableStructure)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    // Creates form 1 and table 1, the ids used in the paths below.
    server.request("POST", "/api/v1/report-forms", mgr, R"x({"formName":"Ф1","title":"Т"})x");
    server.request("POST", "/api/v1/report-forms/1/tables", mgr, R"x({"tableName":"(1)","title":"Т"})x");
    // The second case needs the first: row 3 is stored with custom marks, then sent again with a
    // height alone, and the marks must stay. Fields missing from a new column or title take
    // defaults instead, such as "T" and "L" for the alignment. Title positions and merge ends must
    // lie between 0 and 999999, so both 2147483647 and -2 are refused. Deleting a title that does
    // not exist is still answered with ok, while an unknown table gives 404.
    runHttpCases(server, {
        {"custom row", "PUT", "/api/v1/report-forms/tables/1/rows", mgr,
         R"x({"rowIndex":3,"height":15,"isCustom":true,"customType":"miac","comment":"свой"})x", 200, ""},
        {"height only keeps the custom marks", "PUT", "/api/v1/report-forms/tables/1/rows", mgr,
         R"x({"rowIndex":3,"height":22.5})x", 200,
         R"x({"tableId":1,"rowIndex":3,"height":22.5,"isCustom":true,"customType":"miac","comment":"свой"})x"},
        {"new column", "PUT", "/api/v1/report-forms/tables/1/columns", mgr, R"x({"colIndex":2,"width":40})x", 200,
         R"x({"tableId":1,"colIndex":2,"width":40.0,"isCustom":false,"customType":null,"comment":""})x"},
        {"row without index", "PUT", "/api/v1/report-forms/tables/1/rows", mgr, R"x({"height":15})x", 400,
         R"x({"error":"rowIndex: ожидается целое число"})x"},
        {"title defaults", "PUT", "/api/v1/report-forms/tables/1/titles", mgr, R"x({"rowIndex":1,"colIndex":1})x", 200,
         R"x({"tableId":1,"rowIndex":1,"colIndex":1,"mergeToRow":0,"mergeToCol":0,"fontName":"","fontSize":0,)x"
         R"x("fontBold":false,"fontItalic":false,"alignVertical":"T","alignHorizontal":"L","orientation":0,"indent":0,"text":""})x"},
        {"title ill-typed", "PUT", "/api/v1/report-forms/tables/1/titles", mgr,
         R"x({"rowIndex":1,"colIndex":2,"fontBold":"yes"})x", 400,
         R"x({"error":"fontBold: ожидается логическое значение"})x"},
        {"title merged to a far end", "PUT", "/api/v1/report-forms/tables/1/titles", mgr,
         R"x({"rowIndex":1,"colIndex":2,"mergeToRow":2147483647})x", 400,
         R"x({"error":"mergeToRow: ожидается число от 0 до 999999"})x"},
        {"title at a negative column", "PUT", "/api/v1/report-forms/tables/1/titles", mgr,
         R"x({"rowIndex":1,"colIndex":-2})x", 400, R"x({"error":"colIndex: ожидается число от 0 до 999999"})x"},
        {"delete title without keys", "DELETE", "/api/v1/report-forms/tables/1/titles", mgr, "", 400,
         R"x({"error":"rowIndex and colIndex query params are required"})x"},
        {"delete absent title", "DELETE", "/api/v1/report-forms/tables/1/titles?rowIndex=9&colIndex=9", mgr, "", 200,
         R"x({"ok":true})x"},
        {"invalid table id", "GET", "/api/v1/report-forms/tables/x/structure", mgr, "", 400, R"x({"error":"Invalid tableId"})x"},
        {"unknown table", "GET", "/api/v1/report-forms/tables/77/structure", mgr, "", 404,
         R"x({"error":"Таблица с id=77 не найдена"})x"},
    });
    const JsonValue structure = server.request("GET", "/api/v1/report-forms/tables/1/structure", mgr).answer();
    // Row 3 was written twice and must have been updated, not added again.
    EXPECT_EQ(structure["rows"].size(), 1u);
    // Only the title at 1, 1 is there: the refused ones in column 2 stored nothing, and deleting
    // at 9, 9 did not touch it.
    EXPECT_EQ(structure["titles"].size(), 1u);
}

TEST(ReportFormsRoutesTest, StructureImportOnTheCallersYear)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    const FrsFormData sample = sampleFrsForm();
    const QString content = FrsFileService().buildFileContent(sample);
    // Both refusals come before any form exists. A content of blanks counts as missing, and a
    // first line with too few fields is quoted back in the message.
    runHttpCases(server, {
        {"blank content", "POST", "/api/v1/report-forms/import-frs/apply", mgr, R"x({"content":"  "})x", 400,
         R"x({"error":"content is required"})x"},
        {"bad first line", "POST", "/api/v1/report-forms/import-frs/plan", mgr, R"x({"content":"Ф1"})x", 400,
         R"x({"error":"Некорректная первая строка формы: Ф1"})x"},
    });
    const JsonValue plan =
        server.request("POST", "/api/v1/report-forms/import-frs/plan", mgr, contentBody(content)).answer();
    EXPECT_EQ(plan["mode"], "createNew");
    EXPECT_EQ(plan["hasUserData"], false);
    // The key is left out rather than sent as null when the plan would create a new form.
    EXPECT_FALSE(plan.contains("formId"));
    const JsonValue created =
        server.request("POST", "/api/v1/report-forms/import-frs/apply", mgr, contentBody(content)).answer();
    EXPECT_EQ(created["mode"], "createNew");
    const qint64 formId = created["formId"].get<qint64>();
    // The same content planned again now meets the stored form, so the mode changes from createNew
    // to structureOnly.
    EXPECT_EQ(
        server.request("POST", "/api/v1/report-forms/import-frs/plan", mgr, contentBody(content)).answer()["mode"],
        "structureOnly");

    // Values of the new form in the caller's year files.
    const qint64 tableId = server.request("GET", QStringLiteral("/api/v1/report-forms/%1/tables").arg(formId).toStdString(), mgr)
                               .answer()["tables"][0]["id"]
                               .get<qint64>();
    {
        auto db = openUserFormDataDatabase(QDir(yearDir(server)).filePath(QStringLiteral("data0.db")), false);
        // The value is tied to a table of the imported form by its id. This row is what turns
        // hasUserData to true in the next plan.
        db->rawInsert(QStringLiteral("INSERT INTO \"data\" VALUES (1, 2025, ?, 4, 4, 10)"), {tableId});
        // Closed before the next request, so the server reads the file without a connection of the
        // test still open on it.
        db->close();
    }
    // One table fewer than the stored form has, which makes the plan ask for a wipe.
    FrsFormData smaller = sample;
    smaller.tables.removeLast();
    const std::string smallerBody = contentBody(FrsFileService().buildFileContent(smaller));
    const JsonValue wipePlan =
        server.request("POST", "/api/v1/report-forms/import-frs/plan", mgr, smallerBody).answer();
    EXPECT_EQ(wipePlan["mode"], "wipeRequired");
    EXPECT_EQ(wipePlan["hasUserData"], true);
    EXPECT_EQ(wipePlan["formId"], formId);
    // A refused import writes nothing, not even the hash it compared.
    const auto storedHash = [&] {
        return server.context().databases().main->rawQuery(QStringLiteral("SELECT content_hash FROM forms WHERE id = ?"),
                                                           {formId}).first().value("content_hash");
    };
    // Cleared on purpose. With the old hash still in place, an import that saved the same value
    // before refusing would go unnoticed; from NULL any write can be seen.
    server.context().databases().main->execute(QStringLiteral("UPDATE forms SET content_hash = NULL"));
    // Two refusals in a row. The first has valid content but no confirmation. The second adds a
    // map in which a count is the text "2" instead of a number, several levels deep. Both must
    // give 400.
    runHttpCases(server, {{"wipe unconfirmed", "POST", "/api/v1/report-forms/import-frs/apply", mgr, smallerBody, 400,
                           R"x({"error":"Импорт формы Ф30 требует подтверждения затирания данных"})x"},
                          {"ill-typed count in a map", "POST", "/api/v1/report-forms/import-frs/apply", mgr,
                           JsonValue::object(
                               {{"content", FrsFileService().buildFileContent(smaller).toStdString()},
                                {"map", JsonValue::parse(R"x({"formName": "Ф30", "fromHash": "x", "toHash": "y",
                                                              "tables": {"(1000)": {"structureOps": [{"count": "2"}]}}})x")}})
                               .dump(),
                           400, ""}});
    // Still NULL after both refusals, so neither of them wrote the hash.
    EXPECT_TRUE(storedHash().isNull());
    // The same content as in the refused call, now with wipeConfirmed set, which is all that was
    // missing.
    const JsonValue wiped = server.request("POST", "/api/v1/report-forms/import-frs/apply", mgr,
                                           contentBody(FrsFileService().buildFileContent(smaller), true))
                                .answer();
    // In the answer the mode names the kind of import that was carried out. It does not mean that
    // a confirmation is still needed.
    EXPECT_EQ(wiped["mode"], "wipeRequired");
    EXPECT_EQ(wiped["excelBackupFiles"], 1);
    // The dropped table is reported by name, so the caller learns which table the new structure no
    // longer has.
    EXPECT_EQ(wiped["orphanedTables"], JsonValue::parse(R"x(["(2000)"])x"));
    // Searches below the folder named after the form, subfolders included, so the test depends
    // neither on how deep the backup lies nor on its file name.
    QDirIterator it(QDir(yearDir(server)).filePath(QStringLiteral("form_import_backup/Ф30")), {QStringLiteral("*.xlsx")},
                    QDir::Files, QDirIterator::Subdirectories);
    // The answer only gives a number of backup files; this checks that a workbook really is on
    // disk.
    EXPECT_TRUE(it.hasNext());
}
