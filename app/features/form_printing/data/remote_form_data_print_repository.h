#pragma once

#include "features/form_printing/data/form_data_print_store.h"
#include "shared/data/form_cell_values_store.h"

#include <memory>

class OrvantaApiClient;

// The print store over the server's routes: the figures through the cell
// values store handed in (the form data store over the same server), the
// tables and titles through the report-forms routes, the fill presence
// through its own routes.
class RemoteFormDataPrintRepository final : public FormDataPrintStore {
public:
    RemoteFormDataPrintRepository(OrvantaApiClient &client, std::shared_ptr<FormCellValuesStore> cells)
        : _client(client), _cells(std::move(cells))
    {
    }

    QList<FormPrintCellRecord> loadOrderedCellRecords(qint64 hospitalId, qint64 tableId, int year) override;
    QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64 summaryReportId, qint64 tableId,
                                                             int year) override;
    QList<FormPrintTableMeta> loadFormTablesForPrint(qint64 formId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    QList<FillPresenceTableMeta> loadFillPresenceCatalog() override;
    FilledCellCountsByHospital loadFilledCellCountsByHospital(int year) override;

private:
    OrvantaApiClient &_client;
    std::shared_ptr<FormCellValuesStore> _cells;
};
