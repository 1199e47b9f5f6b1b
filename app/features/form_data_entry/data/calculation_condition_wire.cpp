/*
 * Translates calculation conditions and medical type trees to JSON and back, and builds the
 * request paths for them. Each pair of functions must agree on its key names, since a key renamed
 * on one side would be missed by the other. Encoding writes every field, while decoding insists on
 * the identifying ones and hands the rest to the strict helpers, some with explicit fallbacks.
 */
#include "features/form_data_entry/data/calculation_condition_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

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

// The three coordinates and calcType must be present. With koeff and types left out, the fallbacks
// are 1 and "*".
CalculatedConditionRecord calculatedConditionFromJson(const Json &j)
{
    // Checked first because the reads below look up keys, which makes sense only on an object.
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
    // After the check above, the conversion sees only "sum" or "cnt".
    r.calcType = calculatedAggregationTypeFromDb(calcType);
    r.formula = json::strictString(j, "formula");
    r.conditionText = json::strictString(j, "conditionText");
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
    // The function passes itself as the converter for the children, so the whole subtree is
    // written depth first.
    j["children"] = json::childrenJson(node.children, medicalTypeNodeForEntryToJson);
    return j;
}

// Mirrors the encoder by recursing through childList; a node without an id is refused at any
// depth.
MedicalTypeNodeForEntry medicalTypeNodeForEntryFromJson(const Json &j)
{
    MedicalTypeNodeForEntry node;
    node.id = json::requiredInt(j, "id");
    node.type = json::strictString(j, "type");
    node.children = json::childList<MedicalTypeNodeForEntry>(j, medicalTypeNodeForEntryFromJson);
    return node;
}

namespace form_data_entry_paths {

QString medicalTypesTreeForFormulas()
{
    return QStringLiteral("/form-data-entry/medical-types-tree");
}

QString tableCalculationConditions(qint64 tableId)
{
    return QStringLiteral("/form-data-entry/tables/%1/calculation-conditions").arg(tableId);
}

// Extends the table's path, so both stay in step: table 7, row 2, column 0 gives
// "/form-data-entry/tables/7/calculation-conditions/2/0". The arg calls apply to the suffix alone,
// before the two parts are joined.
QString tableCalculationCondition(qint64 tableId, qint64 rowIndex, qint64 columnIndex)
{
    return tableCalculationConditions(tableId) + QStringLiteral("/%1/%2").arg(rowIndex).arg(columnIndex);
}

} // namespace form_data_entry_paths
