#pragma once

#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_transfer/data/form_excel_export_source.h"
#include "shared/data/form_cell_values_store.h"
#include "shared/data/form_data_catalog_store.h"
#include "shared/data/form_table_layout_for_entry.h"

// The export source over the sections of the cell store (values, catalogue,
// layouts; the form data store is all three) and the print store (the title
// cells) of the current mode, so that the workbook exports run on the local
// year and through the server alike.
// Summary values exist for report id 0 only (the summary report's own).
class RepositoryFormExcelExportSource : public FormExcelExportSource {
public:
    template <typename Store>
    RepositoryFormExcelExportSource(Store &repository, FormDataPrintStore &titles)
        : _cells(repository), _catalog(repository), _layouts(repository), _titles(titles)
    {
    }

    QList<FormExcelTableItem> loadTablesForForm(qint64 formId) override;
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override;
    CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 reportId, qint64 tableId, int year) override;

private:
    FormCellValuesStore &_cells;
    FormDataCatalogStore &_catalog;
    FormTableLayoutLoader &_layouts;
    FormDataPrintStore &_titles;
};
