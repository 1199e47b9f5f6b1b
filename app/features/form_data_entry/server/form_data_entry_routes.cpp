#include "features/form_data_entry/server/form_data_entry_routes.h"

#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_data_entry/server/form_data_entry_route_wire.h"
#include "features/form_data_entry/server/form_data_entry_server_repository.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"
#include "shared/services/formula/form_table_name_lookup.h"

#include <QSet>
#include <QStringList>

namespace {

using namespace form_data_entry_route_wire;

// The failure texts the desktop program and other clients know.
const QString kInvalidTableId = QStringLiteral("Invalid tableId");
const QString kInvalidSummaryOrTable = QStringLiteral("Invalid summaryReportId or tableId");
const QString kInvalidSummaryOrForm = QStringLiteral("Invalid summaryReportId or formId");
const QString kHospitalRequired = QStringLiteral("hospitalId query parameter is required");
const QString kNoHospitalAccess = QStringLiteral("Нет доступа к учреждению");
const QString kNoSummaryAccess = QStringLiteral("Нет доступа к сводному отчёту");
const QString kTableNotFound = QStringLiteral("Table not found");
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

// An empty set of allowed organisations allows none, for a supervisor too.
void requireAdministrationRight(const ApiRequest &request, qint64 administrationId)
{
    if (!request.api().userSession.allowsAdministration(administrationId))
        throw AppError::forbidden(kNoHospitalAccess);
}

// The service manager, or a caller to whom the report is assigned.
void requireSummaryReportRight(const ApiRequest &request, qint64 summaryReportId)
{
    const auto filter = request.api().userSession.summaryReportAccessFilter();
    if (filter && !filter->contains(summaryReportId))
        throw AppError::forbidden(kNoSummaryAccess);
}

// Routes 7 and 12 answer the cells as the cell value list unless our own
// client asks for runs.
FillContextCells fillContextCellsAsked(const ApiRequest &request)
{
    return request.queryParam(kFillContextCellsQuery) == kFillContextCellsRuns ? FillContextCells::runs
                                                                               : FillContextCells::values;
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

struct TableRoute {
    qint64 tableId = 0;
    qint64 hospitalId = 0;
};

// Path table id, then "hospitalId", then the organisation right, in that order.
TableRoute organisationTableRoute(const ApiRequest &request)
{
    const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
    const auto hospitalId = parseHospitalId(request);
    if (!hospitalId)
        throw formatFailure(kHospitalRequired);
    requireAdministrationRight(request, *hospitalId);
    return TableRoute{tableId, *hospitalId};
}

using SummaryRoute = SummaryReportPart;

SummaryRoute summaryRoute(const ApiRequest &request, const char *idName, const QString &invalidText)
{
    const SummaryRoute route = summaryReportPart(request, idName, invalidText);
    requireSummaryReportRight(request, route.summaryReportId);
    return route;
}

} // namespace

ApiRouter createFormDataEntryRouter()
{
    ApiRouter router;

    // 1
    router.get("/form-data-entry/administration/<id>/table-navigation", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id", QStringLiteral("Invalid administration id"));
        requireAdministrationRight(request, id);
        return jsonResponse(navItemsAnswer(formDataEntryRepositoryFor(request)->loadDataEntryTableNavigationOrder(id)));
    });

    // 4
    router.get("/form-data-entry/tables/lookup", RouteGuard::token, [](ApiRequest &request) {
        const QString formName = QString::fromStdString(request.queryParam("formName"));
        const QString tableName = QString::fromStdString(request.queryParam("tableName"));
        if (formName.isEmpty() || tableName.isEmpty())
            throw formatFailure(QStringLiteral("formName and tableName query parameters are required"));
        const auto id = formDataEntryRepositoryFor(request)->findTableIdByNameCandidates(
            formNameLookupCandidates(formName), tableNameLookupCandidates(tableName));
        if (!id)
            throw AppError::notFound(kTableNotFound);
        return jsonResponse(tableIdAnswer(*id));
    });

    // 5
    router.get("/form-data-entry/tables/<tableId>/meta", RouteGuard::token, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
        const auto names = formDataEntryRepositoryFor(request)->loadFormAndTableNames(tableId);
        if (!names)
            throw AppError::notFound(kTableNotFound);
        return jsonResponse(tableMetaAnswer(names->formName, names->tableName));
    });

    // 6
    router.get("/form-data-entry/tables/<tableId>/layout", RouteGuard::token, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
        const auto layout = formDataEntryRepositoryFor(request)->loadTableLayout(tableId);
        if (!layout)
            throw AppError::notFound(kTableNotFound);
        return jsonResponse(layoutAnswer(*layout));
    });

    // 7
    router.get("/form-data-entry/tables/<tableId>/fill-context", RouteGuard::token, [](ApiRequest &request) {
        const TableRoute t = organisationTableRoute(request);
        const auto context =
            formDataEntryRepositoryFor(request)->loadTableFillContext(t.hospitalId, t.tableId, sessionYear(request));
        if (!context)
            throw AppError::notFound(kTableNotFound);
        return jsonTextResponse(formTableFillContextJsonText(*context, fillContextCellsAsked(request)));
    });

    // 8
    router.get("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const TableRoute t = organisationTableRoute(request);
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadCellValues(t.hospitalId, t.tableId, sessionYear(request))));
    });

    // 9: sums over any organisations named, so supervisors only.
    router.get("/form-data-entry/tables/<tableId>/cells-summed", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
        QList<qint64> ids;
        for (const QString &piece : QString::fromStdString(request.queryParam("hospitalIds")).split(QLatin1Char(',')))
            if (const auto id = parseRouteInt(piece.trimmed().toStdString()); id && !piece.trimmed().isEmpty())
                ids.append(*id);
        // Organisation data needs the organisation right, as on every other
        // data route: a sum over organisations the caller may not read is
        // refused, not quietly made over fewer of them.
        for (qint64 id : ids)
            requireAdministrationRight(request, id);
        // Called with no organisation too: an unknown table is refused either way.
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadSummedCellValues(ids, tableId, sessionYear(request))));
    });

    // 9, with the organisations in the body: a long list meets no URL limit,
    // and any caller may sum the organisations assigned to it.
    router.post("/form-data-entry/tables/<tableId>/cells-summed", RouteGuard::token, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
        const QList<qint64> ids = summedHospitalIdsFromBody(*readBodyValue(request));
        for (qint64 id : ids)
            requireAdministrationRight(request, id);
        // Called with no organisation too: an unknown table is refused either way.
        return jsonResponse(cellValuesAnswer(
            formDataEntryRepositoryFor(request)->loadSummedCellValues(ids, tableId, sessionYear(request))));
    });

    // The figures of many tables at once for the whole-form checks: each
    // table's bundle with the same reads and rights as its cells.
    router.post("/form-data-entry/formula-bundles", RouteGuard::token, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const qint64 hospitalId = bundlesHospitalIdFromBody(*body);
        const QList<qint64> tableIds = bundlesTableIdsFromBody(*body);
        if (tableIds.size() > kMaxBundleTables)
            throw formatFailure(kTooManyBundleTables);
        requireAdministrationRight(request, hospitalId);
        return jsonTextResponse(tableFormulaCellsEntriesJsonText(
            formDataEntryRepositoryFor(request)->loadTableFormulaCellsEntries(hospitalId, tableIds,
                                                                              sessionYear(request))));
    });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/formula-bundles", RouteGuard::token,
                [](ApiRequest &request) {
                    const qint64 summaryReportId =
                        pathId(request, "summaryReportId", QStringLiteral("Некорректный идентификатор сводного отчёта"));
                    const QList<qint64> tableIds = bundlesTableIdsFromBody(*readBodyValue(request));
                    if (tableIds.size() > kMaxBundleTables)
                        throw formatFailure(kTooManyBundleTables);
                    requireSummaryReportRight(request, summaryReportId);
                    return jsonTextResponse(tableFormulaCellsEntriesJsonText(
                        formDataEntryRepositoryFor(request)->loadSummaryTableFormulaCellsEntries(
                            summaryReportId, tableIds, sessionYear(request))));
                });

    // 10
    router.patch("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const TableRoute t = organisationTableRoute(request);
        const QList<CellValueChange> changes = cellChangesFromJsonBody(*readBodyValue(request));
        formDataEntryRepositoryFor(request)->putCellValuesBatch(changes, t.hospitalId, t.tableId, sessionYear(request));
        return jsonResponse(appliedAnswer(changes.size()));
    });

    // 11
    router.put("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const TableRoute t = organisationTableRoute(request);
        // The replacement must be there and whole before the table is
        // cleared: read leniently, a missing or ill-typed list would replace
        // every value with nothing. Only an explicit empty list clears.
        const CellValueMap values = cellValuesFromReplacementBody(*readBodyValue(request));
        formDataEntryRepositoryFor(request)->replaceCellValuesForTable(values, t.hospitalId, t.tableId,
                                                                       sessionYear(request));
        return jsonResponse(okAnswer());
    });

    // 12
    router.get("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/fill-context", RouteGuard::token,
               [](ApiRequest &request) {
                   const SummaryRoute s = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                   const auto context = formDataEntryRepositoryFor(request)->loadSummaryTableFillContext(
                       s.summaryReportId, s.id, sessionYear(request));
                   if (!context)
                       throw AppError::notFound(kTableNotFound);
                   return jsonTextResponse(formTableFillContextJsonText(*context, fillContextCellsAsked(request)));
               });

    // 14: the report id is pinned to the report's own values (0); with
    // {"replace": true} the table is cleared and written in one transaction.
    router.patch("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/cells", RouteGuard::token,
                 [](ApiRequest &request) {
                     const SummaryRoute s = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                     const JsonHolder body = readBodyValue(request);
                     const bool replace = replaceFlagFromBody(*body);
                     auto repo = formDataEntryRepositoryFor(request);
                     qsizetype applied = 0;
                     if (replace) {
                         // A replacement clears the table first: its list must
                         // be there and whole, as on the organisation's PUT.
                         const CellValueMap values = cellValuesFromReplacementBody(*body, "changes");
                         repo->replaceSummaryCellValuesForTable(values, s.summaryReportId, s.id,
                                                                sessionYear(request));
                         applied = values.size();
                     } else {
                         const QList<CellValueChange> changes = cellChangesFromJsonBody(*body);
                         repo->putSummaryCellValuesBatch(changes, 0, s.summaryReportId, s.id, sessionYear(request));
                         applied = changes.size();
                     }
                     return jsonResponse(appliedAnswer(applied));
                 });

    // 15
    router.del("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/cells", RouteGuard::token,
               [](ApiRequest &request) {
                   const SummaryRoute s = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                   formDataEntryRepositoryFor(request)->clearSummaryCellValuesForTable(0, s.summaryReportId, s.id,
                                                                                       sessionYear(request));
                   return noContent();
               });

    // 20
    router.del("/form-data-entry/tables/<tableId>/cells", RouteGuard::token, [](ApiRequest &request) {
        const TableRoute t = organisationTableRoute(request);
        formDataEntryRepositoryFor(request)->clearCellValuesForTable(t.hospitalId, t.tableId, sessionYear(request));
        return noContent();
    });

    // 21: a merge of title cells in one transaction, so that a failure never
    // leaves the titles it replaces deleted without the merged one.
    router.post("/form-data-entry/tables/<tableId>/titles/merge", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId", kInvalidTableId);
        const TitleMergeRequest merge = titleMergeFromBody(*readBodyValue(request), kMaxTitleIndex);
        formDataEntryRepositoryFor(request)->mergeTableTitleCells(tableId, merge.rowIndex, merge.colIndex,
                                                                  merge.mergeToRow, merge.mergeToCol, merge.style);
        return jsonResponse(okAnswer());
    });

    return router;
}
