/*
 * Maps each repository call to one client request: a path function builds the route, and wire
 * functions turn records into bodies and answers into records. Reads use GET, saving uses PUT,
 * deletion uses DELETE and recalculation uses POST. No results are cached here, so a load after a
 * save asks the server again.
 */
#include "features/calculated_forms/data/remote_calculation_conditions_repository.h"

#include "features/calculated_forms/data/calculation_condition_wire.h"
#include "shared/api/orvanta_api_client.h"

namespace paths = calculation_condition_paths;
using namespace calculation_condition_wire;

std::optional<CalculatedConditionRecord>
RemoteCalculationConditionsRepository::loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId)
{
    // The path takes table, row, column, while this method takes column, row, table. All are
    // qint64, so the compiler would not catch a swap.
    return conditionFromAnswer(*_client.getValue(paths::tableCalculationCondition(tableId, rowIndex, columnIndex)));
}

QList<CalculatedConditionRecord> RemoteCalculationConditionsRepository::loadCalculatedConditions(qint64 tableId)
{
    return conditionsFromAnswer(*_client.getValue(paths::tableCalculationConditions(tableId)));
}

void RemoteCalculationConditionsRepository::upsertCalculatedCondition(const CalculatedConditionRecord &record)
{
    // The address comes from the record itself, so changing its indices before saving writes to
    // another cell's route.
    _client.putValue(paths::tableCalculationCondition(record.tableId, record.rowIndex, record.columnIndex),
                     held::conditionBody(record));
}

void RemoteCalculationConditionsRepository::deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                       qint64 tableId)
{
    _client.deleteJson(paths::tableCalculationCondition(tableId, rowIndex, columnIndex));
}

QList<MedicalTypeNodeForEntry> RemoteCalculationConditionsRepository::loadMedicalTypesTreeForFormulas()
{
    return medicalTypesFromAnswer(*_client.getValue(paths::medicalTypesTreeForFormulas()));
}

// The year and the progress callback are left unnamed because the request uses neither; the
// callback is never called. The answer is dropped, so callers get no new values from here.
void RemoteCalculationConditionsRepository::recalculateCalculatedForm(qint64 formId, bool roundResults,
                                                                       qint64 summaryReportId, int,
                                                                       const std::function<void(const QString &)> &)
{
    _client.postValue(paths::summaryFormRecalculateCalculated(summaryReportId, formId),
                      held::recalculationBody(roundResults));
}

CellValueMap RemoteCalculationConditionsRepository::recalculateCalculatedTable(bool roundResults,
                                                                               qint64 summaryReportId, qint64 tableId,
                                                                               int)
{
    // Unlike the whole-form run, the answer is parsed and returned as the table's cell values.
    return held::recalculatedTableFromAnswer(*_client.postValue(
        paths::summaryTableRecalculateCalculated(summaryReportId, tableId), held::recalculationBody(roundResults)));
}
