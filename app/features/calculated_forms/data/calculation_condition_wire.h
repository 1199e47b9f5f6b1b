#pragma once

// JSON shapes of the calculation conditions of calculated tables, of the
// institution-type tree their dialog offers and of the recalculation of
// calculated forms, and the paths of their routes.

#include "features/calculated_forms/data/calculated_condition_record.h"
#include "features/calculated_forms/data/medical_type_node_for_entry.h"
#include "shared/data/cell_value_map.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

// {"tableId", "rowIndex", "columnIndex", "calcType" ("sum"|"cnt"), "formula",
// "conditionText", "koeff", "country", "types", "average"}. The three
// indices and calcType are required; the rest default as the table does.
Json calculatedConditionToJson(const CalculatedConditionRecord &record);
CalculatedConditionRecord calculatedConditionFromJson(const Json &json);

// {"id", "type", "children": [...]}.
Json medicalTypeNodeForEntryToJson(const MedicalTypeNodeForEntry &node);
MedicalTypeNodeForEntry medicalTypeNodeForEntryFromJson(const Json &json);

namespace calculation_condition_wire {

// {"conditions": [...]}; an answer without the list reads as none.
Json conditionsAnswer(const QList<CalculatedConditionRecord> &records);
QList<CalculatedConditionRecord> conditionsFromAnswer(const Json &answer);
// {"condition": {...} or null}.
Json conditionAnswer(const std::optional<CalculatedConditionRecord> &record);
std::optional<CalculatedConditionRecord> conditionFromAnswer(const Json &answer);
// {"condition": {...}}: the body of an upsert.
Json conditionBody(const CalculatedConditionRecord &record);
// The condition of an upsert's body at the path's address, which wins over
// the one in the body; a body without a "condition" object is refused.
CalculatedConditionRecord conditionFromBody(const Json &body, qint64 tableId, qint64 rowIndex, qint64 columnIndex);

// {"medicalTypes": [...]}.
Json medicalTypesAnswer(const QList<MedicalTypeNodeForEntry> &roots);
QList<MedicalTypeNodeForEntry> medicalTypesFromAnswer(const Json &answer);

// {"roundResults": bool}; absent is false, any other kind is refused.
Json recalculationBody(bool roundResults);
bool roundResultsFromBody(const Json &body);
// {"cellValues": [...]} around the cell value list (form data entry's wire
// writes and reads its elements); an answer without it has an empty list.
Json recalculatedTableAnswer(Json cellValueList);
const Json &cellValueListOf(const Json &answer);
// {"ok": true}.
Json okAnswer();

} // namespace calculation_condition_wire

// The same answers and bodies in the transport's holders, for the routes and
// the remote store; the figures of a recalculated table as a map.
namespace calculation_condition_wire::held {
JsonHolder conditionsAnswer(const QList<CalculatedConditionRecord> &records);
JsonHolder conditionAnswer(const std::optional<CalculatedConditionRecord> &record);
JsonHolder conditionBody(const CalculatedConditionRecord &record);
JsonHolder medicalTypesAnswer(const QList<MedicalTypeNodeForEntry> &roots);
JsonHolder recalculationBody(bool roundResults);
// {"cellValues": [...]} of the table's figures.
JsonHolder recalculatedTableAnswer(const CellValueMap &values);
CellValueMap recalculatedTableFromAnswer(const Json &answer);
JsonHolder okAnswer();
} // namespace calculation_condition_wire::held

namespace calculation_condition_paths {
QString medicalTypesTreeForFormulas();
QString tableCalculationConditions(qint64 tableId);
QString tableCalculationCondition(qint64 tableId, qint64 rowIndex, qint64 columnIndex);
QString summaryTableRecalculateCalculated(qint64 summaryReportId, qint64 tableId);
QString summaryFormRecalculateCalculated(qint64 summaryReportId, qint64 formId);
} // namespace calculation_condition_paths
