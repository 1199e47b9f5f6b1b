#include "features/calculated_forms/data/remote_calculation_conditions_repository.h"
#include "shared/data/json.h"

#include "features/calculated_forms/data/calculation_condition_wire.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/api/orvanta_api_client.h"

namespace paths = calculation_condition_paths;
using namespace calculation_condition_wire;

std::optional<CalculatedConditionRecord>
RemoteCalculationConditionsRepository::loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId)
{
    return conditionFromAnswer(_client.getJson(paths::tableCalculationCondition(tableId, rowIndex, columnIndex)));
}

QList<CalculatedConditionRecord> RemoteCalculationConditionsRepository::loadCalculatedConditions(qint64 tableId)
{
    return conditionsFromAnswer(_client.getJson(paths::tableCalculationConditions(tableId)));
}

void RemoteCalculationConditionsRepository::upsertCalculatedCondition(const CalculatedConditionRecord &record)
{
    _client.putJson(paths::tableCalculationCondition(record.tableId, record.rowIndex, record.columnIndex),
                    conditionBody(record));
}

void RemoteCalculationConditionsRepository::deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                       qint64 tableId)
{
    _client.deleteJson(paths::tableCalculationCondition(tableId, rowIndex, columnIndex));
}

QList<MedicalTypeNodeForEntry> RemoteCalculationConditionsRepository::loadMedicalTypesTreeForFormulas()
{
    return medicalTypesFromAnswer(_client.getJson(paths::medicalTypesTreeForFormulas()));
}

void RemoteCalculationConditionsRepository::recalculateCalculatedForm(qint64 formId, bool roundResults,
                                                                       qint64 summaryReportId, int,
                                                                       const std::function<void(const QString &)> &)
{
    _client.postJson(paths::summaryFormRecalculateCalculated(summaryReportId, formId), recalculationBody(roundResults));
}

CellValueMap RemoteCalculationConditionsRepository::recalculateCalculatedTable(bool roundResults,
                                                                               qint64 summaryReportId, qint64 tableId,
                                                                               int)
{
    return cellValuesFromJsonList(cellValueListOf(_client.postJson(
        paths::summaryTableRecalculateCalculated(summaryReportId, tableId), recalculationBody(roundResults))));
}
