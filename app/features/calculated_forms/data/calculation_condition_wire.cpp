/*
 * Converts calculation conditions, the medical type tree and the recalculation's flag and figures
 * to JSON and back, and builds the paths of their routes. Each body or answer is an object with
 * one named member that its reader looks up under the same name, so writer and reader must change
 * together. Conditions in lists, single answers and upsert bodies all go through
 * calculatedConditionFromJson and so meet the same checks. The held functions put the same JSON
 * into JsonHolder and translate cell values to and from a map.
 */
#include "features/calculated_forms/data/calculation_condition_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"

// Writes all ten members, defaults included, so a reader of this output doesn't depend on its own
// defaults.
Json calculatedConditionToJson(const CalculatedConditionRecord &r)
{
    Json j = Json::object();
    j["tableId"] = r.tableId;
    j["rowIndex"] = r.rowIndex;
    j["columnIndex"] = r.columnIndex;
    j["calcType"] = calculatedAggregationTypeDbValue(r.calcType).toStdString();
    j["formula"] = r.formula.toStdString();
    j["conditionText"] = r.conditionText.toStdString();
    j["koeff"] = r.koeff;
    j["country"] = r.country;
    j["types"] = r.types.toStdString();
    j["average"] = r.average;
    return j;
}

CalculatedConditionRecord calculatedConditionFromJson(const Json &j)
{
    if (!j.is_object())
        json::typeError("condition", QStringLiteral("объект"));
    CalculatedConditionRecord r;
    r.tableId = json::requiredInt(j, "tableId");
    r.rowIndex = json::requiredInt(j, "rowIndex");
    r.columnIndex = json::requiredInt(j, "columnIndex");
    const QString calcType = json::requiredString(j, "calcType");
    // The table's CHECK knows only these two; anything else is refused here
    // rather than stored as a sum.
    if (calcType != QLatin1String("sum") && calcType != QLatin1String("cnt"))
        throw AppError::invalidArgument(QStringLiteral("calcType"), QStringLiteral("Тип расчёта: sum или cnt"), calcType);
    // Only the two exact spellings get this far ("CNT" was refused above), so the converter's
    // fallback to sum can't hide an unknown type.
    r.calcType = calculatedAggregationTypeFromDb(calcType);
    r.formula = json::strictString(j, "formula");
    r.conditionText = json::strictString(j, "conditionText");
    // The defaults given here, 1 for koeff and "*" for types, match those of
    // CalculatedConditionRecord and of fromRow; keep the three in step.
    r.koeff = json::strictInt(j, "koeff", 1);
    r.country = json::strictBool(j, "country");
    r.types = json::strictString(j, "types", QStringLiteral("*"));
    r.average = json::strictBool(j, "average");
    return r;
}

Json medicalTypeNodeForEntryToJson(const MedicalTypeNodeForEntry &node)
{
    Json j = Json::object();
    j["id"] = node.id;
    j["type"] = node.type.toStdString();
    // The function passes itself on for the children, so the whole subtree is written and the
    // recursion is as deep as the tree.
    j["children"] = json::childrenJson(node.children, medicalTypeNodeForEntryToJson);
    return j;
}

MedicalTypeNodeForEntry medicalTypeNodeForEntryFromJson(const Json &j)
{
    MedicalTypeNodeForEntry node;
    node.id = json::requiredInt(j, "id");
    node.type = json::strictString(j, "type");
    // Children are read by this same function, so a nested node needs its id just as a root does.
    node.children = json::childList<MedicalTypeNodeForEntry>(j, medicalTypeNodeForEntryFromJson);
    return node;
}

namespace calculation_condition_wire {

namespace {

const Json &emptyList()
{
    // Static, because callers get a reference: a local array would be gone by the time they read
    // it.
    static const Json list = Json::array();
    return list;
}

// The result refers into the answer or to the shared empty array, so the answer must live as long
// as the result is used. A member that isn't an array reads as an empty list.
const Json &listOf(const Json &answer, const char *key)
{
    const Json *list = json::member(answer, key);
    return list && list->is_array() ? *list : emptyList();
}

} // namespace

Json conditionsAnswer(const QList<CalculatedConditionRecord> &records)
{
    // Starting from an explicit array keeps "conditions" a list when there are no records; a
    // default Json would be written as null.
    Json list = Json::array();
    for (const CalculatedConditionRecord &r : records)
        list.push_back(calculatedConditionToJson(r));
    Json body = Json::object();
    body["conditions"] = list;
    return body;
}

QList<CalculatedConditionRecord> conditionsFromAnswer(const Json &answer)
{
    return json::objectList<CalculatedConditionRecord>(listOf(answer, "conditions"), "conditions",
                                                       calculatedConditionFromJson);
}

Json conditionAnswer(const std::optional<CalculatedConditionRecord> &record)
{
    Json body = Json::object();
    // A default Json is null, so the member stays in the answer even without a condition.
    body["condition"] = record ? calculatedConditionToJson(*record) : Json();
    return body;
}

std::optional<CalculatedConditionRecord> conditionFromAnswer(const Json &answer)
{
    const Json *condition = json::member(answer, "condition");
    // Absent and null both mean no condition; any other kind that isn't an object is passed on and
    // refused by the reader below.
    if (!condition || condition->is_null())
        return std::nullopt;
    return calculatedConditionFromJson(*condition);
}

Json conditionBody(const CalculatedConditionRecord &record)
{
    Json body = Json::object();
    body["condition"] = calculatedConditionToJson(record);
    return body;
}

CalculatedConditionRecord conditionFromBody(const Json &body, qint64 tableId, qint64 rowIndex, qint64 columnIndex)
{
    const Json *condition = json::member(body, "condition");
    // This must precede the assignments below: a null Json would quietly become an object on the
    // first of them, and a list or text would throw the JSON library's own error instead of
    // AppError.
    if (!condition || !condition->is_object())
        throw AppError::invalidArgument(QStringLiteral("condition"), QStringLiteral("ожидается объект"));
    // The body is const, so the address is written into a copy. With rowIndex 9 in the body and 2
    // in the path the record gets 2, and a body that leaves the three indices out still passes the
    // required checks.
    Json withAddress = *condition;
    withAddress["tableId"] = tableId;
    withAddress["rowIndex"] = rowIndex;
    withAddress["columnIndex"] = columnIndex;
    return calculatedConditionFromJson(withAddress);
}

Json medicalTypesAnswer(const QList<MedicalTypeNodeForEntry> &roots)
{
    Json list = Json::array();
    // Only the roots are walked here; each brings its subtree along.
    for (const MedicalTypeNodeForEntry &node : roots)
        list.push_back(medicalTypeNodeForEntryToJson(node));
    Json body = Json::object();
    body["medicalTypes"] = list;
    return body;
}

QList<MedicalTypeNodeForEntry> medicalTypesFromAnswer(const Json &answer)
{
    return json::objectList<MedicalTypeNodeForEntry>(listOf(answer, "medicalTypes"), "medicalTypes",
                                                     medicalTypeNodeForEntryFromJson);
}

Json recalculationBody(bool roundResults)
{
    Json body = Json::object();
    body["roundResults"] = roundResults;
    return body;
}

bool roundResultsFromBody(const Json &body)
{
    // Absent reads as false, so rounding has to be asked for explicitly.
    return json::strictBool(body, "roundResults", false);
}

Json recalculatedTableAnswer(Json cellValueList)
{
    Json body = Json::object();
    // The list is taken by value and moved in, so a caller that passes a temporary doesn't pay for
    // a deep copy of the cells.
    body["cellValues"] = std::move(cellValueList);
    return body;
}

const Json &cellValueListOf(const Json &answer)
{
    const Json *list = json::member(answer, "cellValues");
    // Unlike listOf, this returns a present member whatever its kind; only an absent one becomes
    // the empty list. The reference is good only while the answer lives.
    return list ? *list : emptyList();
}

Json okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

} // namespace calculation_condition_wire

namespace calculation_condition_wire::held {

JsonHolder conditionsAnswer(const QList<CalculatedConditionRecord> &records)
{
    // The full qualification matters here and in the functions below: the bare name would find the
    // held function itself and recurse without end. The returned Json converts to the holder on
    // return.
    return calculation_condition_wire::conditionsAnswer(records);
}

JsonHolder conditionAnswer(const std::optional<CalculatedConditionRecord> &record)
{
    return calculation_condition_wire::conditionAnswer(record);
}

JsonHolder conditionBody(const CalculatedConditionRecord &record)
{
    return calculation_condition_wire::conditionBody(record);
}

JsonHolder medicalTypesAnswer(const QList<MedicalTypeNodeForEntry> &roots)
{
    return calculation_condition_wire::medicalTypesAnswer(roots);
}

JsonHolder recalculationBody(bool roundResults)
{
    return calculation_condition_wire::recalculationBody(roundResults);
}

JsonHolder recalculatedTableAnswer(const CellValueMap &values)
{
    // The map becomes a JSON list first, since the inner function takes the finished list and only
    // wraps it.
    return calculation_condition_wire::recalculatedTableAnswer(cellValuesMapToJsonList(values));
}

CellValueMap recalculatedTableFromAnswer(const Json &answer)
{
    // The reference into the answer is used up within this statement, and the caller gets a map.
    return cellValuesFromJsonList(cellValueListOf(answer));
}

JsonHolder okAnswer()
{
    return calculation_condition_wire::okAnswer();
}

} // namespace calculation_condition_wire::held

namespace calculation_condition_paths {

namespace {
// The common prefix of both recalculation paths, so the table and the form route stay under the
// same summary report.
QString summaryOf(qint64 summaryReportId)
{
    return QStringLiteral("/form-data-entry/summary-reports/%1").arg(summaryReportId);
}
} // namespace

QString medicalTypesTreeForFormulas()
{
    return QStringLiteral("/form-data-entry/medical-types-tree");
}

QString tableCalculationConditions(qint64 tableId)
{
    return QStringLiteral("/form-data-entry/tables/%1/calculation-conditions").arg(tableId);
}

QString tableCalculationCondition(qint64 tableId, qint64 rowIndex, qint64 columnIndex)
{
    // Row 2 of table 7 as a whole (column -1) gives
    // "/form-data-entry/tables/7/calculation-conditions/2/-1": the negative index goes into the
    // path as it is.
    return tableCalculationConditions(tableId) + QStringLiteral("/%1/%2").arg(rowIndex).arg(columnIndex);
}

QString summaryTableRecalculateCalculated(qint64 summaryReportId, qint64 tableId)
{
    return summaryOf(summaryReportId) + QStringLiteral("/tables/%1/recalculate-calculated").arg(tableId);
}

QString summaryFormRecalculateCalculated(qint64 summaryReportId, qint64 formId)
{
    // Summary report 4 and form 9 give
    // "/form-data-entry/summary-reports/4/forms/9/recalculate-calculated".
    return summaryOf(summaryReportId) + QStringLiteral("/forms/%1/recalculate-calculated").arg(formId);
}

} // namespace calculation_condition_paths
