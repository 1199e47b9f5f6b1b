#pragma once

#include "features/calculated_forms/data/calculated_condition_record.h"
#include "features/calculated_forms/data/medical_type_node_for_entry.h"
#include "shared/data/cell_value_map.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The calculation conditions of calculated tables, the institution-type tree
// their dialog offers, and the recalculation of a calculated form or table
// for one summary report. Synchronous, throws AppError; callers in the
// desktop program run it on the year pair's serial executor.
//
// Two implementations: the local one on the year's main.db and the active
// report level's user-data database, and the remote one over the server's
// routes, which run the local one on the caller's working year (the year
// arguments of remote calls are not sent).
class CalculationConditionsRepository {
public:
    virtual ~CalculationConditionsRepository() = default;

    // One condition per (table, row index, column index); an upsert replaces
    // every column of the one stored there. On the server, writes are for
    // supervisors.
    virtual std::optional<CalculatedConditionRecord> loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                             qint64 tableId) = 0;
    virtual QList<CalculatedConditionRecord> loadCalculatedConditions(qint64 tableId) = 0;
    virtual void upsertCalculatedCondition(const CalculatedConditionRecord &record) = 0;
    virtual void deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId) = 0;
    // By sort, then id, at every level.
    virtual QList<MedicalTypeNodeForEntry> loadMedicalTypesTreeForFormulas() = 0;

    // Each recalculation computes first and then writes all its tables in one
    // transaction; a failure leaves the stored values as they were.
    // onProgress receives the cell texts («строка3 графа5»); never called
    // remotely.
    virtual void recalculateCalculatedForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year,
                                           const std::function<void(const QString &)> &onProgress = {}) = 0;
    // The report's stored values of the table afterwards.
    virtual CellValueMap recalculateCalculatedTable(bool roundResults, qint64 summaryReportId, qint64 tableId,
                                                    int year) = 0;
};
