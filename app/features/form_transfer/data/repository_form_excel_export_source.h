#pragma once

#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_transfer/data/form_excel_export_source.h"

// The export source over the form data store and the print store (the title
// cells) of the current mode, so that the workbook exports run on the local
// year and through the server alike.
// Summary values exist for report id 0 only (the summary report's own).
class RepositoryFormExcelExportSource : public FormExcelExportSource {
public:
    RepositoryFormExcelExportSource(FormDataEntryRepository &repository, FormDataPrintStore &titles)
        : _repository(repository), _titles(titles)
    {
    }

    QList<FormExcelTableItem> loadTablesForForm(qint64 formId) override;
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override;
    CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 reportId, qint64 tableId, int year) override;

private:
    FormDataEntryRepository &_repository;
    FormDataPrintStore &_titles;
};
