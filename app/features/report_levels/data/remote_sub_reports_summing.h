#pragma once

#include "features/report_levels/data/sub_reports_summing.h"

class OrvantaApiClient;

// Sums through POST /sub-reports/<target>/sum: the server sums the files of
// the caller's storage and year, which the caller's settings there name.
class RemoteSubReportsSumming : public SubReportsSumming {
public:
    explicit RemoteSubReportsSumming(OrvantaApiClient &client) : _client(client) {}
    void sumIntoTarget(const AppRuntimeConfig &config, const QList<qint64> &sourceIds, qint64 targetId) override;

private:
    OrvantaApiClient &_client;
};
