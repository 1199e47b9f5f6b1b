/*
 * Declares the server-backed implementation of the conditions interface, which loads, saves and
 * deletes conditions and starts recalculations. Its only state is the client reference, so calls
 * share nothing else and need no set order among themselves.
 */
#pragma once

#include "features/calculated_forms/data/calculation_conditions_repository.h"

class OrvantaApiClient;

// The conditions and the recalculation through the server's routes, which
// work on the caller's working year. Borrows the client.
class RemoteCalculationConditionsRepository final : public CalculationConditionsRepository {
public:
    explicit RemoteCalculationConditionsRepository(OrvantaApiClient &client) : _client(client) {}

    std::optional<CalculatedConditionRecord> loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                     qint64 tableId) override;
    QList<CalculatedConditionRecord> loadCalculatedConditions(qint64 tableId) override;
    void upsertCalculatedCondition(const CalculatedConditionRecord &record) override;
    void deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId) override;
    QList<MedicalTypeNodeForEntry> loadMedicalTypesTreeForFormulas() override;

    // Overriders and callers see a year and a progress callback, but this implementation passes
    // neither to the server.
    void recalculateCalculatedForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year,
                                   const std::function<void(const QString &)> &onProgress = {}) override;
    CellValueMap recalculateCalculatedTable(bool roundResults, qint64 summaryReportId, qint64 tableId,
                                            int year) override;

private:
    // A reference does not extend the client's lifetime: the client must outlive this repository.
    OrvantaApiClient &_client;
};
