/*
 * Builds the router of the report forms group, whose handlers turn a request into store calls and
 * the result into JSON. A handler reads path and body, opens a repository on the caller's
 * database, does its work and answers; refusals leave it as thrown errors. GET routes ask for the
 * token guard, all others for the supervisor guard. The lookup helpers let handlers refuse an
 * unknown id or read a new record back after an insert. The two structure import routes share no
 * state: apply plans again from the content it is sent.
 */
#include "features/report_forms/server/report_forms_routes.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/report_forms_wire.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "server/http/api_request.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"

#include "shared/services/storage/database_storage_paths.h"

using namespace report_forms_wire;

namespace {

ApiResponse ok()
{
    return jsonResponse(held::okAnswer());
}

// A 204 answer has no body in HTTP, so this one bypasses jsonResponse and sets nothing but the
// status.
ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

// Loads the whole catalogue and scans it, so a call costs a full read. The match is returned as a
// copy, which outlives the loaded list.
std::optional<FormRecord> findForm(LocalReportFormsRepository &repo, qint64 id)
{
    for (const FormRecord &f : repo.loadForms())
        if (f.id == id)
            return f;
    return std::nullopt;
}

// Searches the tables of one form. A table that exists under another form is not found here, and
// route 14 relies on that.
std::optional<FormTableRecord> findTable(LocalReportFormsRepository &repo, qint64 formId, qint64 tableId)
{
    for (const FormTableRecord &t : repo.loadTables(formId))
        if (t.id == tableId)
            return t;
    return std::nullopt;
}

// Year and storage entry both come from the request's own config; the server context adds just the
// application root. Two callers working in different years therefore get different directories.
QString yearDirOf(const ApiRequest &request, const ServerContext &context)
{
    const AppRuntimeConfig &config = request.api().config;
    return yearDirectoryPath(config.resolvedActiveEntry(context.appRoot()).path, config.year);
}

AppError notFound()
{
    return AppError::notFound(QStringLiteral("Not found"));
}

// The form of the path, or the request is refused as not found before any
// of its work.
FormRecord existingForm(LocalReportFormsRepository &repo, qint64 id)
{
    if (auto form = findForm(repo, id))
        return *form;
    throw notFound();
}

// Trimming serves the test alone: a text of blanks is refused, while accepted content is returned
// exactly as it came, with its outer whitespace.
QString requiredContent(const FrsImportRequest &import)
{
    if (import.content.trimmed().isEmpty())
        throw formatFailure(QStringLiteral("content is required"));
    return import.content;
}

} // namespace

// Makes a new repository at each call. A handler that takes several steps keeps it in a local
// variable so that all of them go through the same object.
std::unique_ptr<LocalReportFormsRepository> reportFormsRepositoryFor(const ApiRequest &request,
                                                                     const ServerContext &context)
{
    return std::make_unique<LocalReportFormsRepository>(ServerRepositoryFactory::callerDatabases(request).main,
                                                        context.appRoot());
}

ApiRouter createReportFormsRouter(ServerContext &context)
{
    ApiRouter router;
    // The handlers run after this function has returned, so they copy this pointer and the repo
    // lambda by value. The ServerContext itself must outlive the router.
    const ServerContext *ctx = &context;
    auto repo = [ctx](const ApiRequest &request) { return reportFormsRepositoryFor(request, *ctx); };

    // 1
    router.get("/report-forms", RouteGuard::token,
               [repo](ApiRequest &request) { return jsonResponse(held::formsAnswer(repo(request)->loadForms())); });

    // 2
    router.put("/report-forms/order", RouteGuard::supervisor, [repo](ApiRequest &request) {
        // The body is parsed before the repository is opened, so a malformed one fails without
        // touching the store. The dereferenced temporary lives to the end of the full expression,
        // long enough for the parser to build its own result.
        const QList<qint64> ids = orderedIdsFromBody(*readBodyValue(request));
        repo(request)->reorderForms(ids);
        return ok();
    });

    // 3
    router.post("/report-forms", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const InsertFormRequest insert = insertFormFromBody(*readBodyValue(request));
        if (insert.formName.isEmpty() || insert.title.isEmpty())
            throw formatFailure(QStringLiteral("formName and title are required"));
        auto r = repo(request);
        const qint64 id = r->insertForm(insert.calculated, insert.formName, insert.title);
        // The insert returns just an id, so the record is read back and the answer shows what was
        // stored. If it is missing, the request fails instead of answering 201 with made-up
        // values.
        const auto stored = findForm(*r, id);
        if (!stored)
            throw AppError::state(QStringLiteral("Форма с id=%1 не найдена после вставки").arg(id));
        return jsonResponse(held::formRecordToJson(*stored), 201);
    });

    // 4
    router.patch("/report-forms/<id>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        auto r = repo(request);
        // The lookup serves two ends: an unknown id is refused before the body is read, and the
        // stored record is the base on which the body is merged.
        const FormRecord stored = existingForm(*r, id);
        const FormRecord form = mergedFormFromBody(stored, *readBodyValue(request));
        r->updateForm(form);
        // Answers with the merged record that was passed to updateForm, without a second read.
        return jsonResponse(held::formRecordToJson(form));
    });

    // 5
    router.del("/report-forms/<id>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        // There is no lookup first, so the treatment of an unknown id is left to deleteForm. If it
        // does not throw, the answer is 204.
        repo(request)->deleteForm(id);
        return noContent();
    });

    // 6
    router.get("/report-forms/<id>/content-hash", RouteGuard::token, [repo](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        auto r = repo(request);
        // Called for its exception alone; the returned record is dropped. Without it an unknown id
        // would go on to the hash computation.
        existingForm(*r, id);
        return jsonResponse(held::contentHashAnswer(r->computeFormStructureHash(id)));
    });

    // 7
    router.get("/report-forms/<id>/export-frs", RouteGuard::token, [repo](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        auto r = repo(request);
        existingForm(*r, id);
        // exportForm gathers the form, FrsFileService turns it into file text, and contentBody
        // wraps that text in JSON. The client gets a JSON answer and has to take the text out
        // before saving it as a file.
        return jsonResponse(held::contentBody(FrsFileService().buildFileContent(r->exportForm(id))));
    });

    // 8
    router.post("/report-forms/import-frs/plan", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const FrsImportRequest import = importFrsPlanFromBody(*readBodyValue(request));
        const QString content = requiredContent(import);
        const QString yearDir = yearDirOf(request, *ctx);
        auto r = repo(request);
        // The plan is returned to the client and not kept on this side. The client sends the
        // content again to the apply route, with the maps it wants used.
        const FormFrsImportPlan plan = FormFrsImportService(r->database(), *r)
                                           .planFromContent(content, import.maps, request.api().config.year,
                                                            yearDir);
        return jsonResponse(held::formFrsImportPlanToApiJson(plan));
    });

    // 9
    router.get("/report-forms/<id>/export-calculated-formulas", RouteGuard::token, [repo](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        auto r = repo(request);
        existingForm(*r, id);
        return jsonResponse(held::contentBody(r->buildCalculatedFormulasExportString(id)));
    });

    // 10
    router.post("/report-forms/<id>/import-calculated-formulas", RouteGuard::supervisor,
                [repo](ApiRequest &request) {
                    const qint64 id = pathId(request, "id");
                    // A malformed body is refused as such, for an unknown
                    // form too.
                    const QString content = contentFromBody(*readBodyValue(request));
                    auto r = repo(request);
                    existingForm(*r, id);
                    r->importCalculatedFormulasFromLegacyText(id, content);
                    return ok();
                });

    // 11
    router.post("/report-forms/import-frs/apply", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const FrsImportRequest import = importFrsApplyFromBody(*readBodyValue(request));
        const QString content = requiredContent(import);
        // The caller's working session decides year and files both for the
        // plan made anew here and for the apply.
        const QString yearDir = yearDirOf(request, *ctx);
        const int year = request.api().config.year;
        auto r = repo(request);
        // The service works on r and on r's database, so r is declared before it and is destroyed
        // after it.
        const FormFrsImportService service(r->database(), *r);
        // Planned from the store as it is now, so a form changed since the plan route answered is
        // planned in its present state. The body supplies content, maps and wipeConfirmed, but no
        // plan.
        const FormFrsImportPlan plan = service.planFromContent(content, import.maps, year, yearDir);
        QString backupDir;
        // In these two modes apply gets a backup directory derived from form name, year directory
        // and form id. In any other mode backupDir stays empty.
        if (plan.mode == FormFrsImportMode::migrate || plan.mode == FormFrsImportMode::wipeRequired)
            backupDir = FormFrsImportService::defaultExcelBackupDir(plan.formName, yearDir, plan.formId);
        return jsonResponse(held::formFrsImportResultToApiJson(service.apply(plan, backupDir, import.wipeConfirmed, year, yearDir)));
    });

    // 12
    router.get("/report-forms/<formId>/tables", RouteGuard::token, [repo](ApiRequest &request) {
        // The id goes straight to loadTables without existingForm, so the store decides how an
        // unknown form is answered.
        const qint64 formId = pathId(request, "formId");
        return jsonResponse(held::tablesAnswer(repo(request)->loadTables(formId)));
    });

    // 13
    router.post("/report-forms/<formId>/tables", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 formId = pathId(request, "formId");
        const InsertTableRequest insert = insertTableFromBody(*readBodyValue(request));
        if (insert.tableName.isEmpty() || insert.title.isEmpty())
            throw formatFailure(QStringLiteral("tableName and title are required"));
        // The store refuses a table under no form in its own words, as route
        // 12 answers for the same id.
        auto r = repo(request);
        const qint64 id = r->insertTable(insert.floatType, formId, insert.scan, insert.tableName, insert.title,
                                         insert.fixedColumns, insert.fixedRows);
        // Looked up under the form of the path, so the check also confirms that the new table
        // landed there.
        const auto stored = findTable(*r, formId, id);
        if (!stored)
            throw AppError::state(QStringLiteral("Таблица с id=%1 не найдена после вставки").arg(id));
        return jsonResponse(held::formTableRecordToJson(*stored), 201);
    });

    // 14
    router.patch("/report-forms/tables/<tableId>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        // Kept in a variable because the body is used twice: first for formId, then for the merge.
        const JsonHolder body = readBodyValue(request);
        const auto formId = formIdOfTableBody(*body);
        if (!formId)
            throw formatFailure(QStringLiteral("formId is required in body"));
        auto r = repo(request);
        // The path names the table alone, while tables are loaded by form, hence the formId in the
        // body. If table 12 belongs to form 3 and the body says 4, the tables of form 4 hold no 12
        // and the answer is not found.
        const auto stored = findTable(*r, *formId, tableId);
        if (!stored)
            throw notFound();
        const FormTableRecord table = mergedTableFromBody(*stored, *body);
        r->updateTable(table);
        return jsonResponse(held::formTableRecordToJson(table));
    });

    // 15
    router.del("/report-forms/tables/<tableId>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        repo(request)->deleteTable(tableId);
        return noContent();
    });

    // 16
    router.get("/report-forms/tables/<tableId>/structure", RouteGuard::token, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        auto r = repo(request);
        // The three loads are arguments of one call, and C++ leaves their order open, so none of
        // them may depend on another having run.
        return jsonResponse(held::structureAnswer(r->loadRows(tableId), r->loadColumns(tableId), r->loadTitles(tableId)));
    });

    // 17, 18
    router.put("/report-forms/tables/<tableId>/rows", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        const JsonHolder body = readBodyValue(request);
        auto r = repo(request);
        // The parser receives the stored rows along with the body, and the table id comes from the
        // path. The record it builds is both written and returned.
        const TableRowRecord row = rowFromBody(*body, r->loadRows(tableId), tableId);
        r->upsertRow(row);
        return jsonResponse(held::tableRowRecordToJson(row));
    });
    router.put("/report-forms/tables/<tableId>/columns", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        const JsonHolder body = readBodyValue(request);
        auto r = repo(request);
        // Follows the same steps as the rows route, with the table's stored columns given to the
        // parser.
        const TableColumnRecord column = columnFromBody(*body, r->loadColumns(tableId), tableId);
        r->upsertColumn(column);
        return jsonResponse(held::tableColumnRecordToJson(column));
    });

    // 19
    router.put("/report-forms/tables/<tableId>/titles", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        // All four indexes are checked before the store is opened, with both limits included: 0
        // and kMaxLineIndex pass. They are tested in the order listed, so the message names the
        // first bad field; with rowIndex 2, colIndex 0 and mergeToRow -1 it names mergeToRow.
        const TableTitleCell t = titleFromBody(*readBodyValue(request), tableId);
        // Every read of the table's layout walks the block a title covers.
        for (const auto &[key, value] : {std::pair{"rowIndex", t.rowIndex}, std::pair{"colIndex", t.colIndex},
                                         std::pair{"mergeToRow", t.mergeToRow}, std::pair{"mergeToCol", t.mergeToCol}})
            if (value < 0 || value > FrsFileService::kMaxLineIndex)
                throw formatFailure(QStringLiteral("%1: ожидается число от 0 до %2")
                                        .arg(QString::fromLatin1(key))
                                        .arg(FrsFileService::kMaxLineIndex));
        repo(request)->upsertTitle(t);
        return jsonResponse(held::tableTitleRecordToJson(t));
    });

    // 20
    router.del("/report-forms/tables/<tableId>/titles", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        const auto row = queryInt(request, "rowIndex");
        const auto col = queryInt(request, "colIndex");
        // This tests whether a value is present, not whether it is zero: rowIndex=0 and colIndex=0
        // are accepted and delete the title at cell (0, 0).
        if (!row || !col)
            throw formatFailure(QStringLiteral("rowIndex and colIndex query params are required"));
        repo(request)->deleteTitle(tableId, *row, *col);
        // Answers with the ok body, unlike the deletes of forms and tables, which answer 204. A
        // client has to handle both.
        return ok();
    });

    return router;
}
