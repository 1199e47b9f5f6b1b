#include "features/report_forms/server/report_forms_routes.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/report_forms_wire.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "server/http/api_request.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"
#include "shared/services/storage/database_storage_paths.h"

#include <cmath>

namespace {

ApiResponse ok()
{
    Json body = Json::object();
    body["ok"] = true;
    return jsonResponse(body);
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

std::optional<FormRecord> findForm(LocalReportFormsRepository &repo, qint64 id)
{
    for (const FormRecord &f : repo.loadForms())
        if (f.id == id)
            return f;
    return std::nullopt;
}

std::optional<FormTableRecord> findTable(LocalReportFormsRepository &repo, qint64 formId, qint64 tableId)
{
    for (const FormTableRecord &t : repo.loadTables(formId))
        if (t.id == tableId)
            return t;
    return std::nullopt;
}

QString yearDirOf(const ApiRequest &request, const ServerContext &context)
{
    const AppRuntimeConfig &config = request.api().config;
    return yearDirectoryPath(config.resolvedActiveEntry(context.appRoot()).path, config.year);
}

QString requiredContent(const Json &body)
{
    const QString content = json::strictString(body, "content");
    return content;
}

ApiResponse contentRequired()
{
    return jsonError(QStringLiteral("content: обязательное поле"), 400);
}

template <typename Record>
Record upsertAxis(const Json &body, const QList<Record> &stored, qint64 tableId, const char *indexKey,
                  const char *sizeKey)
{
    const Json *index = json::member(body, indexKey);
    if (!index || !index->is_number_integer())
        throw AppError::invalidArgument(QString::fromLatin1(indexKey), QStringLiteral("ожидается целое число"));
    const qint64 at = index->get<qint64>();
    Record r;
    r.tableId = tableId;
    for (const Record &s : stored) {
        qint64 sIndex;
        if constexpr (std::is_same_v<Record, TableRowRecord>)
            sIndex = s.rowIndex;
        else
            sIndex = s.colIndex;
        if (sIndex == at) {
            r = s;
            break;
        }
    }
    r.tableId = tableId;
    double size;
    if constexpr (std::is_same_v<Record, TableRowRecord>) {
        r.rowIndex = at;
        size = r.height;
    } else {
        r.colIndex = at;
        size = r.width;
    }
    size = json::strictDouble(body, sizeKey, size);
    if constexpr (std::is_same_v<Record, TableRowRecord>)
        r.height = size;
    else
        r.width = size;
    r.isCustom = json::strictBool(body, "isCustom", r.isCustom);
    if (json::member(body, "customType"))
        r.customType = customRowTypeFromDb(json::strictString(body, "customType"));
    r.comment = json::strictString(body, "comment", r.comment);
    return r;
}

} // namespace

std::unique_ptr<LocalReportFormsRepository> reportFormsRepositoryFor(const ApiRequest &request,
                                                                     const ServerContext &context)
{
    return std::make_unique<LocalReportFormsRepository>(ServerRepositoryFactory::callerDatabases(request).main,
                                                        context.appRoot());
}

ApiRouter createReportFormsRouter(ServerContext &context)
{
    ApiRouter router;
    const ServerContext *ctx = &context;
    auto repo = [ctx](const ApiRequest &request) { return reportFormsRepositoryFor(request, *ctx); };
    auto idOf = [](const ApiRequest &request, const char *name) { return parseRouteInt(request.pathParam(name)); };

    // 1
    router.get("/report-forms", RouteGuard::token, [repo](ApiRequest &request) {
        Json forms = Json::array();
        for (const FormRecord &f : repo(request)->loadForms())
            forms.push_back(formRecordToJson(f));
        Json body = Json::object();
        body["forms"] = forms;
        return jsonResponse(body);
    });

    // 2
    router.put("/report-forms/order", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const Json *list = json::member(body, "orderedIds");
        if (!list || !list->is_array())
            return jsonError(QStringLiteral("orderedIds: обязательное поле"), 400);
        QList<qint64> ids;
        for (const Json &e : *list) {
            if (e.is_number_integer())
                ids.append(e.get<qint64>());
            else if (e.is_number())
                ids.append(qint64(std::trunc(e.get<double>())));
            else
                return jsonError(QStringLiteral("orderedIds: ожидается список целых чисел"), 400);
        }
        repo(request)->reorderForms(ids);
        return ok();
    });

    // 3
    router.post("/report-forms", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString name = json::strictString(body, "formName").trimmed();
        const QString title = json::strictString(body, "title").trimmed();
        if (name.isEmpty() || title.isEmpty())
            return jsonError(QStringLiteral("formName и title: обязательные поля"), 400);
        const bool calculated = json::strictBool(body, "calculated", false);
        auto r = repo(request);
        const qint64 id = r->insertForm(calculated, name, title);
        const auto stored = findForm(*r, id);
        if (!stored)
            throw AppError::state(QStringLiteral("Форма с id=%1 не найдена после вставки").arg(id));
        return jsonResponse(formRecordToJson(*stored), 201);
    });

    // 4
    router.patch("/report-forms/<id>", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto id = idOf(request, "id");
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
        auto r = repo(request);
        auto form = findForm(*r, *id);
        if (!form)
            return jsonError(QStringLiteral("Запись не найдена"), 404);
        const Json body = readJsonBody(request);
        form->formName = json::strictString(body, "formName", form->formName);
        form->title = json::strictString(body, "title", form->title);
        form->calculated = json::strictBool(body, "calculated", form->calculated);
        r->updateForm(*form);
        return jsonResponse(formRecordToJson(*form));
    });

    // 5
    router.del("/report-forms/<id>", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto id = idOf(request, "id");
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
        repo(request)->deleteForm(*id);
        return noContent();
    });

    // 6
    router.get("/report-forms/<id>/content-hash", RouteGuard::token, [repo, idOf](ApiRequest &request) {
        const auto id = idOf(request, "id");
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
        Json body = Json::object();
        body["contentHash"] = repo(request)->computeFormStructureHash(*id);
        return jsonResponse(body);
    });

    // 7
    router.get("/report-forms/<id>/export-frs", RouteGuard::token, [repo, idOf](ApiRequest &request) {
        const auto id = idOf(request, "id");
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
        Json body = Json::object();
        body["content"] = FrsFileService().buildFileContent(repo(request)->exportForm(*id));
        return jsonResponse(body);
    });

    // 8
    router.post("/report-forms/import-frs/plan", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString content = requiredContent(body);
        if (content.trimmed().isEmpty())
            return contentRequired();
        const QString yearDir = yearDirOf(request, *ctx);
        auto r = repo(request);
        const FormFrsImportPlan plan =
            FormFrsImportService(r->database(), *r)
                .planFromContent(content, formDataMigrationMapsFromJsonList(json::member(body, "maps")),
                                 request.api().config.year, yearDir);
        return jsonResponse(formFrsImportPlanToApiJson(plan));
    });

    // 9
    router.get("/report-forms/<id>/export-calculated-formulas", RouteGuard::token, [repo, idOf](ApiRequest &request) {
        const auto id = idOf(request, "id");
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
        Json body = Json::object();
        body["content"] = repo(request)->buildCalculatedFormulasExportString(*id);
        return jsonResponse(body);
    });

    // 10
    router.post("/report-forms/<id>/import-calculated-formulas", RouteGuard::supervisor,
                [repo, idOf](ApiRequest &request) {
                    const auto id = idOf(request, "id");
                    if (!id)
                        return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
                    const Json body = readJsonBody(request);
                    repo(request)->importCalculatedFormulasFromLegacyText(*id, json::strictString(body, "content"));
                    return ok();
                });

    // 11
    router.post("/report-forms/import-frs/apply", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString content = requiredContent(body);
        if (content.trimmed().isEmpty())
            return contentRequired();
        const bool wipeConfirmed = json::strictBool(body, "wipeConfirmed", false);
        QList<FormDataMigrationMap> candidates;
        if (const Json *map = json::member(body, "map"); map && map->is_object())
            candidates.append(formDataMigrationMapFromJson(*map));
        candidates.append(formDataMigrationMapsFromJsonList(json::member(body, "maps")));
        // The caller's working session decides year and files both for the
        // plan made anew here and for the apply.
        const QString yearDir = yearDirOf(request, *ctx);
        const int year = request.api().config.year;
        auto r = repo(request);
        const FormFrsImportService service(r->database(), *r);
        const FormFrsImportPlan plan = service.planFromContent(content, candidates, year, yearDir);
        QString backupDir;
        if (plan.mode == FormFrsImportMode::migrate || plan.mode == FormFrsImportMode::wipeRequired)
            backupDir = FormFrsImportService::defaultExcelBackupDir(plan.formName, yearDir, plan.formId);
        return jsonResponse(formFrsImportResultToApiJson(service.apply(plan, backupDir, wipeConfirmed, year, yearDir)));
    });

    // 12
    router.get("/report-forms/<formId>/tables", RouteGuard::token, [repo, idOf](ApiRequest &request) {
        const auto formId = idOf(request, "formId");
        if (!formId)
            return jsonError(QStringLiteral("Некорректный идентификатор формы"), 400);
        Json tables = Json::array();
        for (const FormTableRecord &t : repo(request)->loadTables(*formId))
            tables.push_back(formTableRecordToJson(t));
        Json body = Json::object();
        body["tables"] = tables;
        return jsonResponse(body);
    });

    // 13
    router.post("/report-forms/<formId>/tables", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto formId = idOf(request, "formId");
        if (!formId)
            return jsonError(QStringLiteral("Некорректный идентификатор формы"), 400);
        const Json body = readJsonBody(request);
        const QString name = json::strictString(body, "tableName").trimmed();
        const QString title = json::strictString(body, "title").trimmed();
        if (name.isEmpty() || title.isEmpty())
            return jsonError(QStringLiteral("tableName и title: обязательные поля"), 400);
        const qint64 fixedColumns = json::strictInt(body, "fixedColumns", 0);
        const qint64 fixedRows = json::strictInt(body, "fixedRows", 0);
        const bool floatType = json::strictBool(body, "floatType", false);
        const qint64 scan = json::strictInt(body, "scan", 0);
        auto r = repo(request);
        const qint64 id = r->insertTable(floatType, *formId, scan, name, title, fixedColumns, fixedRows);
        const auto stored = findTable(*r, *formId, id);
        if (!stored)
            throw AppError::state(QStringLiteral("Таблица с id=%1 не найдена после вставки").arg(id));
        return jsonResponse(formTableRecordToJson(*stored), 201);
    });

    // 14
    router.patch("/report-forms/tables/<tableId>", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        const Json body = readJsonBody(request);
        const auto formId = json::strictOptInt(body, "formId");
        if (!formId)
            return jsonError(QStringLiteral("formId: обязательное поле"), 400);
        auto r = repo(request);
        auto table = findTable(*r, *formId, *tableId);
        if (!table)
            return jsonError(QStringLiteral("Запись не найдена"), 404);
        table->tableName = json::strictString(body, "tableName", table->tableName);
        table->title = json::strictString(body, "title", table->title);
        table->fixedColumns = json::strictInt(body, "fixedColumns", table->fixedColumns);
        table->fixedRows = json::strictInt(body, "fixedRows", table->fixedRows);
        table->scan = json::strictInt(body, "scan", table->scan);
        table->floatType = json::strictBool(body, "floatType", table->floatType);
        r->updateTable(*table);
        return jsonResponse(formTableRecordToJson(*table));
    });

    // 15
    router.del("/report-forms/tables/<tableId>", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        repo(request)->deleteTable(*tableId);
        return noContent();
    });

    // 16
    router.get("/report-forms/tables/<tableId>/structure", RouteGuard::token, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        auto r = repo(request);
        Json rows = Json::array(), columns = Json::array(), titles = Json::array();
        for (const auto &x : r->loadRows(*tableId))
            rows.push_back(tableRowRecordToJson(x));
        for (const auto &x : r->loadColumns(*tableId))
            columns.push_back(tableColumnRecordToJson(x));
        for (const auto &x : r->loadTitles(*tableId))
            titles.push_back(tableTitleRecordToJson(x));
        Json body = Json::object();
        body["rows"] = rows;
        body["columns"] = columns;
        body["titles"] = titles;
        return jsonResponse(body);
    });

    // 17, 18
    router.put("/report-forms/tables/<tableId>/rows", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        auto r = repo(request);
        const TableRowRecord row =
            upsertAxis<TableRowRecord>(readJsonBody(request), r->loadRows(*tableId), *tableId, "rowIndex", "height");
        r->upsertRow(row);
        return jsonResponse(tableRowRecordToJson(row));
    });
    router.put("/report-forms/tables/<tableId>/columns", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        auto r = repo(request);
        const TableColumnRecord column = upsertAxis<TableColumnRecord>(readJsonBody(request), r->loadColumns(*tableId),
                                                                       *tableId, "colIndex", "width");
        r->upsertColumn(column);
        return jsonResponse(tableColumnRecordToJson(column));
    });

    // 19
    router.put("/report-forms/tables/<tableId>/titles", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        const Json body = readJsonBody(request);
        for (const char *key : {"rowIndex", "colIndex"}) {
            const Json *v = json::member(body, key);
            if (!v || !v->is_number_integer())
                throw AppError::invalidArgument(QString::fromLatin1(key), QStringLiteral("ожидается целое число"));
        }
        TableTitleCell t;
        t.tableId = *tableId;
        t.rowIndex = body["rowIndex"].get<qint64>();
        t.colIndex = body["colIndex"].get<qint64>();
        t.mergeToRow = json::strictInt(body, "mergeToRow", 0);
        t.mergeToCol = json::strictInt(body, "mergeToCol", 0);
        t.fontName = json::strictString(body, "fontName");
        t.fontSize = json::strictInt(body, "fontSize", 0);
        t.fontBold = json::strictBool(body, "fontBold", false);
        t.fontItalic = json::strictBool(body, "fontItalic", false);
        t.alignVertical = json::strictString(body, "alignVertical", QStringLiteral("T"));
        t.alignHorizontal = json::strictString(body, "alignHorizontal", QStringLiteral("L"));
        t.orientation = json::strictInt(body, "orientation", 0);
        t.indent = json::strictInt(body, "indent", 0);
        t.text = json::strictString(body, "text");
        // Every read of the table's layout walks the block a title covers.
        for (const auto &[key, value] : {std::pair{"rowIndex", t.rowIndex}, std::pair{"colIndex", t.colIndex},
                                         std::pair{"mergeToRow", t.mergeToRow}, std::pair{"mergeToCol", t.mergeToCol}})
            if (value < 0 || value > FrsFileService::kMaxLineIndex)
                return jsonError(QStringLiteral("%1: ожидается число от 0 до %2")
                                     .arg(QString::fromLatin1(key))
                                     .arg(FrsFileService::kMaxLineIndex),
                                 400);
        repo(request)->upsertTitle(t);
        return jsonResponse(tableTitleRecordToJson(t));
    });

    // 20
    router.del("/report-forms/tables/<tableId>/titles", RouteGuard::supervisor, [repo, idOf](ApiRequest &request) {
        const auto tableId = idOf(request, "tableId");
        if (!tableId)
            return jsonError(QStringLiteral("Некорректный идентификатор таблицы"), 400);
        const auto row = parseRouteInt(request.queryParam("rowIndex"));
        const auto col = parseRouteInt(request.queryParam("colIndex"));
        if (!row || !col)
            return jsonError(QStringLiteral("Параметры запроса rowIndex и colIndex обязательны"), 400);
        repo(request)->deleteTitle(*tableId, *row, *col);
        return ok();
    });

    return router;
}
