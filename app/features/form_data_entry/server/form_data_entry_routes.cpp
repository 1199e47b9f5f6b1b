#include "features/form_data_entry/server/form_data_entry_routes.h"
#include "shared/data/json.h"

#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "features/form_data_entry/domain/form_table_cell_coordinates.h"
#include "features/form_data_entry/server/calculation_condition_routes.h"
#include "features/form_data_entry/server/form_data_entry_server_repository.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "shared/services/formula/form_table_name_lookup.h"

#include <QSet>
#include <QStringList>

namespace {

const QString kInvalidTableId = QStringLiteral("Некорректный идентификатор таблицы");
const QString kInvalidSummaryOrTable = QStringLiteral("Некорректный идентификатор сводного отчёта или таблицы");
const QString kInvalidSummaryOrForm = QStringLiteral("Некорректный идентификатор сводного отчёта или формы");
const QString kHospitalRequired = QStringLiteral("Параметр запроса hospitalId обязателен");
const QString kNoHospitalAccess = QStringLiteral("Нет доступа к учреждению");
const QString kNoSummaryAccess = QStringLiteral("Нет доступа к сводному отчёту");
const QString kTableNotFound = QStringLiteral("Таблица не найдена");
// A bound on one request's answer; the remote store asks in as many requests.
constexpr qsizetype kMaxBundleTables = 500;
const QString kTooManyBundleTables = QStringLiteral("Не больше 500 таблиц за один запрос");
// Row and column numbers of a title stay below a million, as stored numbers do.
constexpr qint64 kMaxTitleIndex = 999999;

int sessionYear(const ApiRequest &request)
{
    return request.api().config.year;
}

std::optional<qint64> parseQueryInt(const ApiRequest &request, const char *key)
{
    if (!request.hasQueryParam(key))
        return std::nullopt;
    const std::string text = request.queryParam(key);
    if (QString::fromStdString(text).trimmed().isEmpty())
        return std::nullopt;
    return parseRouteInt(text);
}

std::optional<qint64> parseHospitalId(const ApiRequest &request)
{
    return parseQueryInt(request, "hospitalId");
}

std::optional<ApiResponse> denyIfAdministrationForbidden(const ApiRequest &request, qint64 administrationId)
{
    if (request.api().userSession.allowsAdministration(administrationId))
        return std::nullopt;
    return jsonError(kNoHospitalAccess, 403);
}

// The service manager, or a caller to whom the report is assigned.
std::optional<ApiResponse> denyIfSummaryReportForbidden(const ApiRequest &request, qint64 summaryReportId)
{
    const auto filter = request.api().userSession.summaryReportAccessFilter();
    if (!filter || filter->contains(summaryReportId))
        return std::nullopt;
    return jsonError(kNoSummaryAccess, 403);
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

Json cellValuesAnswer(const CellValueMap &values)
{
    Json body = Json::object();
    body["cellValues"] = cellValuesMapToJsonList(values);
    return body;
}

Json okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

struct TableRoute {
    qint64 tableId = 0;
    qint64 hospitalId = 0;
};

// Path table id, then "hospitalId", then the organisation right, in that order.
std::variant<TableRoute, ApiResponse> organisationTableRoute(const ApiRequest &request)
{
    const auto tableId = parseRouteInt(request.pathParam("tableId"));
    if (!tableId)
        return jsonError(kInvalidTableId, 400);
    const auto hospitalId = parseHospitalId(request);
    if (!hospitalId)
        return jsonError(kHospitalRequired, 400);
    if (auto denied = denyIfAdministrationForbidden(request, *hospitalId))
        return *denied;
    return TableRoute{*tableId, *hospitalId};
}

struct SummaryRoute {
    qint64 summaryReportId = 0;
    qint64 id = 0; // table or form
};

std::variant<SummaryRoute, ApiResponse> summaryRoute(const ApiRequest &request, const char *idName,
                                                     const QString &invalidText)
{
    const auto summaryReportId = parseRouteInt(request.pathParam("summaryReportId"));
    const auto id = parseRouteInt(request.pathParam(idName));
    if (!summaryReportId || !id)
        return jsonError(invalidText, 400);
    if (auto denied = denyIfSummaryReportForbidden(request, *summaryReportId))
        return *denied;
    return SummaryRoute{*summaryReportId, *id};
}

// "roundResults" of a recalculation body; a body or value of the wrong kind
// is ill-typed input (400) like on every other route.
bool roundResultsOf(const ApiRequest &request)
{
    return json::strictBool(readJsonBody(request), "roundResults", false);
}

} // namespace

ApiRouter createFormDataEntryRouter()
{
    ApiRouter router;

    // 1
    router.get("/form-data-entry/administration/<id>/table-navigation", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return jsonError(QStringLiteral("Некорректный идентификатор учреждения"), 400);
        if (auto denied = denyIfAdministrationForbidden(request, *id))
            return *denied;
        Json items = Json::array();
        for (const FormDataTableNavItem &item : formDataEntryRepositoryFor(request)->loadDataEntryTableNavigationOrder(*id))
            items.push_back(formDataTableNavItemToJson(item));
        Json body = Json::object();
        body["navItems"] = items;
        return jsonResponse(body);
    });

    // 2
    router.get("/form-data-entry/fill-presence/catalog", RouteGuard::token, [](ApiRequest &request) {
        Json catalog = Json::array();
        for (const FillPresenceTableMeta &m : formDataEntryRepositoryFor(request)->loadFillPresenceCatalog())
            catalog.push_back(fillPresenceTableMetaToJson(m));
        Json body = Json::object();
        body["catalog"] = catalog;
        return jsonResponse(body);
    });

    // 3: always the caller's working year, whatever the query says.
    router.get("/form-data-entry/fill-presence/filled-counts", RouteGuard::token, [](ApiRequest &request) {
        FilledCellCountsByHospital counts =
            formDataEntryRepositoryFor(request)->loadFilledCellCountsByHospital(sessionYear(request));
        if (const auto filter = request.api().userSession.administrationAccessFilter()) {
            const QSet<qint64> allowed(filter->begin(), filter->end());
            counts.removeIf([&](const auto &entry) { return !allowed.contains(entry.key()); });
        }
        Json body = Json::object();
        body["filledByHospital"] = filledCellCountsByHospitalToJson(counts);
        return jsonResponse(body);
    });

    // 4
    router.get("/form-data-entry/tables/lookup", RouteGuard::token, [](ApiRequest &request) {
        const QString formName = QString::fromStdString(request.queryParam("formName"));
        const QString tableName = QString::fromStdString(request.queryParam("tableName"));
        if (formName.isEmpty() || tableName.isEmpty())
            return jsonError(QStringLiteral("Параметры запроса formName и tableName обязательны"), 400);
        const auto id = formDataEntryRepositoryFor(request)->findTableIdByNameCandidates(
            formNameLookupCandidates(formName), tableNameLookupCandidates(tableName));
        if (!id)
            return jsonError(kTableNotFound, 404);
        Json body = Json::object();
        body["tableId"] = *id;
        return jsonResponse(body);
    });

    // 5
    router.get("/form-data-entry/tables/<tableId>/meta", RouteGuard::token, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            return jsonError(kInvalidTableId, 400);
        const auto names = formDataEntryRepositoryFor(request)->loadFormAndTableNames(*tableId);
        if (!names)
            return jsonError(kTableNotFound, 404);
        Json body = Json::object();
        body["formName"] = names->formName;
        body["tableName"] = names->tableName;
        return jsonResponse(body);
    });

    // 6
    router.get("/form-data-entry/tables/<tableId>/layout", RouteGuard::token, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            return jsonError(kInvalidTableId, 400);
        const auto layout = formDataEntryRepositoryFor(request)->loadTableLayout(*tableId);
        if (!layout)
            return jsonError(kTableNotFound, 404);
        Json body = Json::object();
        body["layout"] = formTableLayoutForEntryToJson(*layout);
        return jsonResponse(body);
    });

    // 7
    router.get("/form-data-entry/tables/<tableId>/fill-context", RouteGuard::token, [](ApiRequest &request) {
        const auto route = organisationTableRoute(request);
        if (const auto *r = std::get_if<ApiResponse>(&route))
            return *r;
        const TableRoute t = std::get<TableRoute>(route);
        const auto context =
            formDataEntryRepositoryFor(request)->loadTableFillContext(t.hospitalId, t.tableId, sessionYear(request));
        if (!context)
            return jsonError(kTableNotFound, 404);
        return jsonResponse(formTableFillContextToJson(*context));
    });

    // 8
    router.get("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const auto route = organisationTableRoute(request);
        if (const auto *r = std::get_if<ApiResponse>(&route))
            return *r;
        const TableRoute t = std::get<TableRoute>(route);
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadCellValues(t.hospitalId, t.tableId, sessionYear(request))));
    });

    // 9: sums over any organisations named, so supervisors only.
    router.get("/form-data-entry/tables/<tableId>/cells-summed", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            return jsonError(kInvalidTableId, 400);
        QList<qint64> ids;
        for (const QString &piece : QString::fromStdString(request.queryParam("hospitalIds")).split(QLatin1Char(',')))
            if (const auto id = parseRouteInt(piece.trimmed().toStdString()); id && !piece.trimmed().isEmpty())
                ids.append(*id);
        // Organisation data needs the organisation right: a supervisor with
        // assignments sums only their own organisations.
        const AppUserSession &caller = request.api().userSession;
        if (const auto filter = caller.administrationAccessFilter(); filter && !(caller.isSupervisor() && filter->isEmpty())) {
            const QSet<qint64> allowed(filter->begin(), filter->end());
            ids.removeIf([&](qint64 id) { return !allowed.contains(id); });
        }
        // Called with no organisation too: an unknown table is refused either way.
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadSummedCellValues(ids, *tableId, sessionYear(request))));
    });

    // 9, with the organisations in the body: a long list meets no URL limit,
    // and any caller may sum the organisations assigned to it.
    router.post("/form-data-entry/tables/<tableId>/cells-summed", RouteGuard::token, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            return jsonError(kInvalidTableId, 400);
        const QList<qint64> ids = json::numericIntList(readJsonBody(request), "hospitalIds");
        for (qint64 id : ids)
            if (auto denied = denyIfAdministrationForbidden(request, id))
                return *denied;
        // Called with no organisation too: an unknown table is refused either way.
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadSummedCellValues(ids, *tableId, sessionYear(request))));
    });

    // The figures of many tables at once for the whole-form checks: each
    // table's bundle with the same reads and rights as its cells.
    router.post("/form-data-entry/formula-bundles", RouteGuard::token, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const Json *hospital = json::member(body, "hospitalId");
        if (!hospital || !hospital->is_number_integer())
            return jsonError(QStringLiteral("Поле hospitalId обязательно"), 400);
        const QList<qint64> tableIds = json::strictIntList(body, "tableIds");
        if (tableIds.size() > kMaxBundleTables)
            return jsonError(kTooManyBundleTables, 400);
        const qint64 hospitalId = hospital->get<qint64>();
        if (auto denied = denyIfAdministrationForbidden(request, hospitalId))
            return *denied;
        return jsonResponse(tableFormulaBundleEntriesToJson(
            formDataEntryRepositoryFor(request)->loadTableFormulaBundleEntries(hospitalId, tableIds,
                                                                               sessionYear(request))));
    });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/formula-bundles", RouteGuard::token,
                [](ApiRequest &request) {
                    const auto summaryReportId = parseRouteInt(request.pathParam("summaryReportId"));
                    if (!summaryReportId)
                        return jsonError(QStringLiteral("Некорректный идентификатор сводного отчёта"), 400);
                    const QList<qint64> tableIds = json::strictIntList(readJsonBody(request), "tableIds");
                    if (tableIds.size() > kMaxBundleTables)
                        return jsonError(kTooManyBundleTables, 400);
                    if (auto denied = denyIfSummaryReportForbidden(request, *summaryReportId))
                        return *denied;
                    return jsonResponse(tableFormulaBundleEntriesToJson(
                        formDataEntryRepositoryFor(request)->loadSummaryTableFormulaBundleEntries(
                            *summaryReportId, tableIds, sessionYear(request))));
                });

    // 10
    router.patch("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const auto route = organisationTableRoute(request);
        if (const auto *r = std::get_if<ApiResponse>(&route))
            return *r;
        const TableRoute t = std::get<TableRoute>(route);
        const QList<CellValueChange> changes = cellChangesFromJsonBody(readJsonBody(request));
        formDataEntryRepositoryFor(request)->putCellValuesBatch(changes, t.hospitalId, t.tableId, sessionYear(request));
        Json body = okAnswer();
        body["applied"] = changes.size();
        return jsonResponse(body);
    });

    // 11
    router.put("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const auto route = organisationTableRoute(request);
        if (const auto *r = std::get_if<ApiResponse>(&route))
            return *r;
        const TableRoute t = std::get<TableRoute>(route);
        const Json body = readJsonBody(request);
        // A list of the wrong kind must fail before the table is cleared:
        // read leniently it would replace every value with nothing.
        const Json *list = json::strictList(body, "cellValues");
        formDataEntryRepositoryFor(request)->replaceCellValuesForTable(
            list ? cellValuesFromJsonList(*list) : CellValueMap(), t.hospitalId, t.tableId, sessionYear(request));
        return jsonResponse(okAnswer());
    });

    // 12
    router.get("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/fill-context", RouteGuard::token,
               [](ApiRequest &request) {
                   const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                   if (const auto *r = std::get_if<ApiResponse>(&route))
                       return *r;
                   const SummaryRoute s = std::get<SummaryRoute>(route);
                   const auto context = formDataEntryRepositoryFor(request)->loadSummaryTableFillContext(
                       s.summaryReportId, s.id, sessionYear(request));
                   if (!context)
                       return jsonError(kTableNotFound, 404);
                   return jsonResponse(formTableFillContextToJson(*context));
               });

    // 13
    router.get(
        "/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/lpu-breakdown", RouteGuard::token,
        [](ApiRequest &request) {
            const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
            if (const auto *r = std::get_if<ApiResponse>(&route))
                return *r;
            const SummaryRoute s = std::get<SummaryRoute>(route);
            const auto kind =
                formTableSummaryBreakdownKindFromName(QString::fromStdString(request.queryParam("kind")));
            const auto column = parseQueryInt(request, "gridCol");
            const auto row = parseQueryInt(request, "gridRow");
            if (!kind || !column || !row)
                return jsonError(QStringLiteral("Параметры запроса kind, gridCol и gridRow обязательны"), 400);
            std::optional<QSet<qint64>> visible;
            if (const auto filter = request.api().userSession.administrationAccessFilter())
                visible = QSet<qint64>(filter->begin(), filter->end());
            const auto table = formDataEntryRepositoryFor(request)->loadSummaryLpuBreakdownVisibleTo(
                *column, *row, *kind, s.summaryReportId, s.id, sessionYear(request), visible);
            if (!table)
                return jsonError(QStringLiteral("Расшифровка недоступна"), 404);
            return jsonResponse(formTableSummaryBreakdownTableToJson(*table));
        });

    // 14: the report id is pinned to the report's own values (0); with
    // {"replace": true} the table is cleared and written in one transaction.
    router.patch("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/cells", RouteGuard::token,
                 [](ApiRequest &request) {
                     const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                     if (const auto *r = std::get_if<ApiResponse>(&route))
                         return *r;
                     const SummaryRoute s = std::get<SummaryRoute>(route);
                     const Json body = readJsonBody(request);
                     const QList<CellValueChange> changes = cellChangesFromJsonBody(body);
                     const Json *replace = json::member(body, "replace");
                     if (replace && !replace->is_boolean())
                         return jsonError(QStringLiteral("replace: ожидается логическое значение"), 400);
                     auto repo = formDataEntryRepositoryFor(request);
                     if (replace && replace->is_boolean() && replace->get<bool>()) {
                         CellValueMap values;
                         for (const CellValueChange &c : changes)
                             values.insert(cellValueKey(c.column, c.row), c.value);
                         repo->replaceSummaryCellValuesForTable(values, s.summaryReportId, s.id,
                                                                sessionYear(request));
                     } else {
                         repo->putSummaryCellValuesBatch(changes, 0, s.summaryReportId, s.id, sessionYear(request));
                     }
                     Json answer = okAnswer();
                     answer["applied"] = changes.size();
                     return jsonResponse(answer);
                 });

    // 15
    router.del("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/cells", RouteGuard::token,
               [](ApiRequest &request) {
                   const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                   if (const auto *r = std::get_if<ApiResponse>(&route))
                       return *r;
                   const SummaryRoute s = std::get<SummaryRoute>(route);
                   formDataEntryRepositoryFor(request)->clearSummaryCellValuesForTable(0, s.summaryReportId, s.id,
                                                                                       sessionYear(request));
                   return noContent();
               });

    // 16
    router.post("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/recalculate", RouteGuard::token,
                [](ApiRequest &request) {
                    const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                    if (const auto *r = std::get_if<ApiResponse>(&route))
                        return *r;
                    const SummaryRoute s = std::get<SummaryRoute>(route);
                    return jsonResponse(cellValuesAnswer(formDataEntryRepositoryFor(request)->recalculateSummaryTable(
                        s.summaryReportId, s.id, sessionYear(request))));
                });

    // 17
    router.post("/form-data-entry/summary-reports/<summaryReportId>/forms/<formId>/recalculate", RouteGuard::token,
                [](ApiRequest &request) {
                    const auto route = summaryRoute(request, "formId", kInvalidSummaryOrForm);
                    if (const auto *r = std::get_if<ApiResponse>(&route))
                        return *r;
                    const SummaryRoute s = std::get<SummaryRoute>(route);
                    formDataEntryRepositoryFor(request)->recalculateSummaryForm(s.id, s.summaryReportId,
                                                                                sessionYear(request));
                    return jsonResponse(okAnswer());
                });

    // 18
    router.post("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/recalculate-calculated",
                RouteGuard::token, [](ApiRequest &request) {
                    const auto route = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                    if (const auto *r = std::get_if<ApiResponse>(&route))
                        return *r;
                    const SummaryRoute s = std::get<SummaryRoute>(route);
                    const bool round = roundResultsOf(request);
                    return jsonResponse(cellValuesAnswer(formDataEntryRepositoryFor(request)->recalculateCalculatedTable(
                        round, s.summaryReportId, s.id, sessionYear(request))));
                });

    // 19
    router.post("/form-data-entry/summary-reports/<summaryReportId>/forms/<formId>/recalculate-calculated",
                RouteGuard::token, [](ApiRequest &request) {
                    const auto route = summaryRoute(request, "formId", kInvalidSummaryOrForm);
                    if (const auto *r = std::get_if<ApiResponse>(&route))
                        return *r;
                    const SummaryRoute s = std::get<SummaryRoute>(route);
                    const bool round = roundResultsOf(request);
                    formDataEntryRepositoryFor(request)->recalculateCalculatedForm(s.id, round, s.summaryReportId,
                                                                                   sessionYear(request));
                    return jsonResponse(okAnswer());
                });

    // 20
    router.del("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const auto route = organisationTableRoute(request);
        if (const auto *r = std::get_if<ApiResponse>(&route))
            return *r;
        const TableRoute t = std::get<TableRoute>(route);
        formDataEntryRepositoryFor(request)->clearCellValuesForTable(t.hospitalId, t.tableId, sessionYear(request));
        return noContent();
    });

    // 21: a merge of title cells in one transaction, so that a failure never
    // leaves the titles it replaces deleted without the merged one.
    router.post("/form-data-entry/tables/<tableId>/titles/merge", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            return jsonError(kInvalidTableId, 400);
        const Json body = readJsonBody(request);
        for (const char *key : {"rowIndex", "colIndex", "mergeToRow", "mergeToCol"}) {
            const Json *v = json::member(body, key);
            if (!v || !v->is_number_integer())
                throw AppError::invalidArgument(QString::fromLatin1(key), QStringLiteral("ожидается целое число"));
            // Every read of the table's layout walks the merged block.
            if (v->get<qint64>() < 0 || v->get<qint64>() > kMaxTitleIndex)
                throw AppError::invalidArgument(QString::fromLatin1(key),
                                                QStringLiteral("ожидается число от 0 до %1").arg(kMaxTitleIndex));
        }
        const TableTitleStyle style = tableTitleStyleFromWireObject(body);
        formDataEntryRepositoryFor(request)->mergeTableTitleCells(
            *tableId, body["rowIndex"].get<qint64>(), body["colIndex"].get<qint64>(),
            body["mergeToRow"].get<qint64>(), body["mergeToCol"].get<qint64>(), style);
        return jsonResponse(okAnswer());
    });

    addCalculationConditionRoutes(router);
    return router;
}
