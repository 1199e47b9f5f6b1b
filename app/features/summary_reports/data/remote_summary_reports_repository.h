#pragma once

#include "features/summary_reports/data/summary_reports_repository.h"

class OrvantaApiClient;

// The summary reports through the server's "/summary-reports" routes.
// Borrows the client; its owner keeps it alive.
class RemoteSummaryReportsRepository : public SummaryReportsRepository {
public:
    explicit RemoteSummaryReportsRepository(OrvantaApiClient &client) : _client(client) {}

    // The server knows the caller by the token.
    void setCaller(std::optional<AppUserSession>, bool = true) override {}
    QList<SummaryReport> loadAll(bool forUserAdmin = false) const override;
    qint64 insertReport(const QString &title) override;
    void updateReportHeader(qint64 id, const QString &title, const QString &orvanta1Id,
                            bool useForCalculatedForms) override;
    void updateIncludeAdministration(qint64 id, const QList<qint64> &administrationIds) override;
    void deleteReports(const QList<qint64> &ids) override;
    QList<OrganisationTreeNode> loadAdministrationTree() override;
    // The server recalculates for its working year; the year given here is
    // the same one the client's session shows.
    void recalculate(qint64 summaryReportId, int year) override;
    // The year of these four is the server's working year too.
    void recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int year) override;
    CellValueMap recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int year) override;
    QList<SummaryIncludedHospital> loadSummaryIncludedHospitals(qint64 summaryReportId) override;
    std::optional<FormTableSummaryBreakdownTable> loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow,
                                                                          FormTableSummaryBreakdownKind kind,
                                                                          qint64 summaryReportId, qint64 tableId,
                                                                          int year) override;
    QByteArray exportSummaryDataLegacyFile(qint64 summaryReportId, bool isRps, int year) override;
    void importSummaryDataLegacyFile(bool isRps, qint64 summaryReportId, const QString &text, int year) override;

private:
    OrvantaApiClient &_client;
};
