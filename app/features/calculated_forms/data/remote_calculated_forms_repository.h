#pragma once

#include "features/calculated_forms/data/calculated_forms_repository.h"

class OrvantaApiClient;

// The lists through the server's report forms and summary reports routes.
// Borrows the client.
class RemoteCalculatedFormsRepository : public CalculatedFormsRepository {
public:
    explicit RemoteCalculatedFormsRepository(OrvantaApiClient &client) : _client(client) {}

    QList<CalculatedFormsFormRow> loadCalculatedForms() override;
    QList<CalculatedFormsSummaryRow> loadSummaryReportsForCalculatedForms() override;
    QList<CalculatedFormsTableRow> loadTablesForForm(qint64 formId) override;

private:
    OrvantaApiClient &_client;
};
