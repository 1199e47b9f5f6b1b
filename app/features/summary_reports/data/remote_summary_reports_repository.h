#pragma once

#include "features/summary_reports/data/summary_reports_repository.h"

class OrvantaApiClient;

// The summary reports through the server's "/summary-reports" routes.
// Borrows the client; its owner keeps it alive.
class RemoteSummaryReportsRepository : public SummaryReportsRepository {
public:
    explicit RemoteSummaryReportsRepository(OrvantaApiClient &client) : _client(client) {}

    QList<SummaryReport> loadAll(bool forUserAdmin = false) const override;

private:
    OrvantaApiClient &_client;
};
