#pragma once

#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_printing/data/form_data_print_store.h"

class OrvantaApiClient;

// The print store over the server's routes: the figures through the form
// data routes (by the form data store over the server), the tables and
// titles through the report-forms routes, the fill presence through its own
// routes.
class RemoteFormDataPrintRepository final : public FormDataPrintStore {
public:
    explicit RemoteFormDataPrintRepository(OrvantaApiClient &client) : _client(client), _cells(client) {}

    QList<FormPrintCellRecord> loadOrderedCellRecords(qint64 hospitalId, qint64 tableId, int year) override;
    QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64 summaryReportId, qint64 tableId,
                                                             int year) override;
    QList<FormPrintTableMeta> loadFormTablesForPrint(qint64 formId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    QList<FillPresenceTableMeta> loadFillPresenceCatalog() override;
    FilledCellCountsByHospital loadFilledCellCountsByHospital(int year) override;

private:
    OrvantaApiClient &_client;
    RemoteFormDataEntryRepository _cells;
};
