#include "features/form_data_entry/server/calculation_condition_routes.h"
#include "shared/data/json.h"

#include "features/form_data_entry/data/calculation_condition_wire.h"
#include "features/form_data_entry/server/form_data_entry_server_repository.h"
#include "server/http/json_http.h"


namespace {

const QString kInvalidAddress = QStringLiteral("Некорректные tableId, rowIndex или columnIndex");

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
    if (!tableId || !rowIndex || !columnIndex || *rowIndex < -1 || *columnIndex < -1)
        throw formatFailure(kInvalidAddress);
    return ConditionAddress{*tableId, *rowIndex, *columnIndex};
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

} // namespace

void addCalculationConditionRoutes(ApiRouter &router)
{
    router.get("/form-data-entry/medical-types-tree", RouteGuard::token, [](ApiRequest &request) {
        Json list = Json::array();
        for (const MedicalTypeNodeForEntry &node : formDataEntryRepositoryFor(request)->loadMedicalTypesTreeForFormulas())
            list.push_back(medicalTypeNodeForEntryToJson(node));
        Json body = Json::object();
        body["medicalTypes"] = list;
        return jsonResponse(body);
    });

    router.get("/form-data-entry/tables/<tableId>/calculation-conditions", RouteGuard::token, [](ApiRequest &request) {
        const auto tableId = parseRouteInt(request.pathParam("tableId"));
        if (!tableId)
            throw formatFailure(QStringLiteral("Invalid tableId"));
        Json list = Json::array();
        for (const CalculatedConditionRecord &r : formDataEntryRepositoryFor(request)->loadCalculatedConditions(*tableId))
            list.push_back(calculatedConditionToJson(r));
        Json body = Json::object();
        body["conditions"] = list;
        return jsonResponse(body);
    });

    router.get("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>", RouteGuard::token,
               [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   const auto record = formDataEntryRepositoryFor(request)->loadCalculatedCondition(
                       a.columnIndex, a.rowIndex, a.tableId);
                   Json body = Json::object();
                   body["condition"] = record ? calculatedConditionToJson(*record) : Json();
                   return jsonResponse(body);
               });

    // The address of the path wins over the one in the body.
    router.put("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>",
               RouteGuard::supervisor, [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   const Json body = readJsonBody(request);
                   const Json *condition = json::member(body, "condition");
                   if (!condition || !condition->is_object())
                       throw AppError::invalidArgument(QStringLiteral("condition"), QStringLiteral("ожидается объект"));
                   Json withAddress = *condition;
                   withAddress["tableId"] = a.tableId;
                   withAddress["rowIndex"] = a.rowIndex;
                   withAddress["columnIndex"] = a.columnIndex;
                   const CalculatedConditionRecord record = calculatedConditionFromJson(withAddress);
                   auto store = formDataEntryRepositoryFor(request);
                   if (!store->loadFormAndTableNames(a.tableId))
                       throw AppError::notFound(QStringLiteral("Table not found"));
                   store->upsertCalculatedCondition(record);
                   Json answer = Json::object();
                   answer["ok"] = true;
                   return jsonResponse(answer);
               });

    router.del("/form-data-entry/tables/<tableId>/calculation-conditions/<rowIndex>/<columnIndex>",
               RouteGuard::supervisor, [](ApiRequest &request) {
                   const ConditionAddress a = conditionAddress(request);
                   formDataEntryRepositoryFor(request)->deleteCalculatedCondition(a.columnIndex, a.rowIndex,
                                                                                 a.tableId);
                   return noContent();
               });
}
