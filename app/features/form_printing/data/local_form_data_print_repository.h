#pragma once

#include "features/form_printing/data/form_data_print_store.h"

class LocalDatabase;

// The print store on the open year's databases: the form structure of
// main.db and the figures of the active report level's user-data database.
// It borrows both connections and never opens or closes one.
class LocalFormDataPrintRepository final : public FormDataPrintStore {
public:
    LocalFormDataPrintRepository(LocalDatabase &main, LocalDatabase &userData) : _main(main), _userData(userData) {}

    QList<FormPrintCellRecord> loadOrderedCellRecords(qint64 hospitalId, qint64 tableId, int year) override;
    QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64 summaryReportId, qint64 tableId,
                                                             int year) override;
    QList<FormPrintTableMeta> loadFormTablesForPrint(qint64 formId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    QList<FillPresenceTableMeta> loadFillPresenceCatalog() override;
    FilledCellCountsByHospital loadFilledCellCountsByHospital(int year) override;

private:
    LocalDatabase &_main;
    LocalDatabase &_userData;
};
