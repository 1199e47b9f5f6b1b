#pragma once

// JSON shapes of the calculation conditions of calculated tables and of the
// institution-type tree their dialog offers, and the paths of their routes.

#include "features/form_data_entry/data/calculated_condition_record.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

// {"tableId", "rowIndex", "columnIndex", "calcType" ("sum"|"cnt"), "formula",
// "conditionText", "koeff", "country", "types", "average"}. The three
// indices and calcType are required; the rest default as the table does.
Json calculatedConditionToJson(const CalculatedConditionRecord &record);
CalculatedConditionRecord calculatedConditionFromJson(const Json &json);

// {"id", "type", "children": [...]}.
Json medicalTypeNodeForEntryToJson(const MedicalTypeNodeForEntry &node);
MedicalTypeNodeForEntry medicalTypeNodeForEntryFromJson(const Json &json);

namespace form_data_entry_paths {
QString medicalTypesTreeForFormulas();
QString tableCalculationConditions(qint64 tableId);
QString tableCalculationCondition(qint64 tableId, qint64 rowIndex, qint64 columnIndex);
} // namespace form_data_entry_paths
