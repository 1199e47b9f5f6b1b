/*
 * Declares the HTTP routes for reading, storing and deleting calculation conditions and for
 * recalculating a summary report's calculated table or form. A handler first turns the path into
 * checked ids, then reads the body if it needs one, and then works through a repository made for
 * that request. Failures leave the handlers as exceptions, so the code after a check can rely on
 * its result. The recalculation routes also check the caller's right to the report before anything
 * is computed.
 */
#include "features/calculated_forms/server/calculation_condition_routes.h"

#include "features/calculated_forms/data/calculation_condition_wire.h"
#include "features/calculated_forms/data/local_calculated_table_breakdown.h"
#include "features/calculated_forms/server/calculation_conditions_server_repository.h"
#include "server/http/route_params.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"

using namespace calculation_condition_wire::held;
using calculation_condition_wire::conditionFromBody;
using calculation_condition_wire::roundResultsFromBody;

namespace {

const QString kInvalidAddress = QStringLiteral("Некорректные tableId, rowIndex или columnIndex");
const QString kInvalidSummaryOrTable = QStringLiteral("Invalid summaryReportId or tableId");
const QString kInvalidSummaryOrForm = QStringLiteral("Invalid summaryReportId or formId");
const QString kNoSummaryAccess = QStringLiteral("Нет доступа к сводному отчёту");

// Three plain integers of the same type, so the initializer in conditionAddress must keep the
// order table, row, column.
struct ConditionAddress {
    qint64 tableId = 0;
    qint64 rowIndex = 0;
    qint64 columnIndex = 0;
};

// -1 stands for a whole row or column; anything below is no address.
ConditionAddress conditionAddress(const ApiRequest &request)
{
    const auto tableId = parseRouteInt(request.pathParam("tableId"));
    const auto rowIndex = parseRouteInt(request.pathParam("rowIndex"));
    const auto columnIndex = parseRouteInt(request.pathParam("columnIndex"));
    // The null checks come first, so the comparisons read parsed values only. Row -1 with column 3
    // passes as a whole column, row -2 is refused, and text that is no integer gets the same
    // message.
    if (!tableId || !rowIndex || !columnIndex || *rowIndex < -1 || *columnIndex < -1)
        throw formatFailure(kInvalidAddress);
    return ConditionAddress{*tableId, *rowIndex, *columnIndex};
}

// Status 204 means an answer without a body, so a delete returns no JSON, unlike the put route
// with its ok answer.
ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

// The year is taken from the configuration behind the request, never from the path or the body, so
// a recalculation stays in the caller's year.
int sessionYear(const ApiRequest &request)
{
    return request.api().config.year;
}

using SummaryRoute = SummaryReportPart;

// Both path ids, then the right to the report: the service manager, or a
// caller to whom the report is assigned.
SummaryRoute summaryRoute(const ApiRequest &request, const char *idName, const QString &invalidText)
{
    // The ids are parsed before the access check: a malformed id is answered with invalidText,
    // whoever the caller is.
    const SummaryRoute route = summaryReportPart(request, idName, invalidText);
    const auto filter = request.api().userSession.summaryReportAccessFilter();
    // An absent filter lets every report through, while a filter that is present but empty refuses
    // every one. The two must not be merged into one case.
    if (filter && !filter->contains(route.summaryReportId))
        throw AppError::forbidden(kNoSummaryAccess);
    return route;
}

// A body or value of the wrong kind is ill-typed input (400) like on every
// other route.
bool roundResultsOf(const ApiRequest &request)
{
    return roundResultsFromBody(*readBodyValue(request));
}

} // namespace

// Returns a router with all routes of this feature. The breakdown is registered here as a side
// effect, so creating the router is also what enables it for the summary routes.
ApiRouter createCalculationConditionsRouter()
{
    // The summary routes break calculated tables down through it.
    registerCalculatedTableBreakdown();
    ApiRouter router;

    router.get("/form-data-entry/medical-types-tree", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(medicalTypesAnswer(calculationConditionsRepositoryFor(request)->loadMedicalTypesTreeForFormulas()));
    });

    router.get("/form-data-entry/tables/<tableId>/calculation-conditions", RouteGuard::token, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            throw formatFailure(QStringLiteral("Invalid tableId"));
        return jsonResponse(conditionsAnswer(calculationConditionsRepositoryFor(request)->loadCalculatedConditions(*tableId)));
    });

    router.get("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>", RouteGuard::token,
               [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   // The repository takes the column before the row, the reverse of the path and
                   // of ConditionAddress. Both are qint64, so swapped arguments would compile and
                   // address another cell.
                   return jsonResponse(conditionAnswer(calculationConditionsRepositoryFor(request)->loadCalculatedCondition(
                       a.columnIndex, a.rowIndex, a.tableId)));
               });

    // The address of the path wins over the one in the body.
    router.put("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>",
               RouteGuard::supervisor, [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   // The body is parsed before the table is looked up, so a malformed body is
                   // reported even when the table does not exist.
                   const CalculatedConditionRecord record =
                       conditionFromBody(*readBodyValue(request), a.tableId, a.rowIndex, a.columnIndex);
                   // Conditions belong to a table of the caller's year; this check stops a write
                   // for an id that year does not hold.
                   if (!callerYearHoldsTable(request, a.tableId))
                       throw AppError::notFound(QStringLiteral("Table not found"));
                   calculationConditionsRepositoryFor(request)->upsertCalculatedCondition(record);
                   return jsonResponse(okAnswer());
               });

    router.del("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>",
               RouteGuard::supervisor, [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   // Column before row here too, as in the read above.
                   calculationConditionsRepositoryFor(request)->deleteCalculatedCondition(a.columnIndex, a.rowIndex,
                                                                                         a.tableId);
                   return noContent();
               });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/recalculate-calculated",
                RouteGuard::token, [](ApiRequest &request) {
                    // Access is settled before the body is read, so a caller without the right to
                    // the report gets the refusal, not a complaint about the body.
                    const SummaryRoute s = summaryRoute(request, "tableId", kInvalidSummaryOrTable);
                    const bool round = roundResultsOf(request);
                    // This route sends the recalculated values back, while the form route below
                    // answers with a bare ok.
                    return jsonResponse(recalculatedTableAnswer(
                        calculationConditionsRepositoryFor(request)->recalculateCalculatedTable(
                            round, s.summaryReportId, s.id, sessionYear(request))));
                });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/forms/<formId>/recalculate-calculated",
                RouteGuard::token, [](ApiRequest &request) {
                    const SummaryRoute s = summaryRoute(request, "formId", kInvalidSummaryOrForm);
                    const bool round = roundResultsOf(request);
                    // The argument order differs from the table call: the form id comes first,
                    // then the rounding flag, then the report. Bool and integers convert to each
                    // other silently, so a mix-up would not stop the build.
                    calculationConditionsRepositoryFor(request)->recalculateCalculatedForm(s.id, round,
                                                                                          s.summaryReportId,
                                                                                          sessionYear(request));
                    return jsonResponse(okAnswer());
                });

    return router;
}
