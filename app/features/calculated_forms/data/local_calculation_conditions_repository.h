#pragma once

#include "core/database/local_database.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/calculated_forms/data/net_hospital.h"

#include <functional>

// The organisations a summary report is made of (the leaves under its
// nodes, in tree order): the organisation tree is read by its own owner,
// so the store is handed the reader.
using SummaryIncludedHospitalIds = std::function<QList<qint64>(qint64 summaryReportId)>;

// The organisations of a summary report (the leaves under its nodes, in tree
// order), read from the year's main database, as the stores are handed them.
QList<qint64> summaryIncludedHospitalIds(LocalDatabase &main, LocalDatabase &userData, qint64 summaryReportId);

// The participants of a calculated run among the given organisations, in
// their order; an organisation whose row is missing takes part with type 0.
QList<NetHospital> loadNetHospitals(LocalDatabase &main, const QList<qint64> &hospitalIds);

// The conditions and the recalculation on the open year's databases. It
// borrows both connections and never opens or closes one.
class LocalCalculationConditionsRepository final : public CalculationConditionsRepository {
public:
    LocalCalculationConditionsRepository(LocalDatabase &main, LocalDatabase &userData,
                                         SummaryIncludedHospitalIds includedHospitalIds);

    std::optional<CalculatedConditionRecord> loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                     qint64 tableId) override;
    QList<CalculatedConditionRecord> loadCalculatedConditions(qint64 tableId) override;
    void upsertCalculatedCondition(const CalculatedConditionRecord &record) override;
    void deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId) override;
    QList<MedicalTypeNodeForEntry> loadMedicalTypesTreeForFormulas() override;

    void recalculateCalculatedForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year,
                                   const std::function<void(const QString &)> &onProgress = {}) override;
    CellValueMap recalculateCalculatedTable(bool roundResults, qint64 summaryReportId, qint64 tableId,
                                            int year) override;

private:
    // Each throws the not-found error for an id the year does not hold.
    void requireTable(qint64 tableId);
    void requireForm(qint64 formId);
    void requireSummaryReport(qint64 summaryReportId);
    // What was stored: the report's values of the tables, in table order.
    QList<CellValueMap> replaceCalculatedAggregatesForTables(const std::function<void(const QString &)> &onProgress,
                                                             bool roundResults, qint64 summaryReportId,
                                                             const QList<qint64> &tableIds, int year);

    LocalDatabase &_main;
    LocalDatabase &_userData;
    SummaryIncludedHospitalIds _includedHospitalIds;
};
