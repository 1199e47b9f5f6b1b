#pragma once

#include "features/indicators/data/report_cell_data_support.h"

class OrvantaApiClient;

// Through the server's form data routes; the year is the session's own on
// the server. Organisation ids travel in request bodies, so a long list
// meets no limit of the URL. Borrows the client.
class RemoteReportCellDataSupport : public ReportCellDataSupport {
public:
    explicit RemoteReportCellDataSupport(OrvantaApiClient &client) : _client(client) {}

    std::optional<qint64> findTableId(const QString &formName, const QString &tableName) const override;
    std::optional<ReportTableNames> loadFormAndTableNames(qint64 tableId) const override;
    std::optional<TableFormulaLayout> loadTableFormulaLayout(qint64 tableId) const override;
    FormulaCellValues loadCellValues(qint64 hospitalId, qint64 tableId, int year) const override;
    FormulaCellValues loadCellValuesSummedForHospitals(const QList<qint64> &hospitalIds, qint64 tableId,
                                                       int year) const override;
    FormulaCellValues loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) const override;
    QHash<qint64, FormulaCellValues> loadCellValuesByHospital(const QList<qint64> &hospitalIds, qint64 tableId, int year,
                                                              const std::optional<QSet<QString>> &onlyKeys) const override;

private:
    OrvantaApiClient &_client;
};
