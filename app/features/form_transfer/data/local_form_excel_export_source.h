/*
 * Declares an export source whose only state is two borrowed connections, so both databases must
 * outlive it and its loaders can be called in any order.
 */
#pragma once

#include "features/form_transfer/data/form_excel_export_source.h"

class LocalDatabase;

// The export source on a year's main database and one user-data database.
class LocalFormExcelExportSource : public FormExcelExportSource {
public:
    LocalFormExcelExportSource(LocalDatabase &main, LocalDatabase &userData) : _main(main), _userData(userData) {}

    QList<FormExcelTableItem> loadTablesForForm(qint64 formId) override;
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override;
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) override;
    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override;
    CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 reportId, qint64 tableId, int year) override;

private:
    LocalDatabase &_main;
    // Only the two cell value loaders read from here; tables, layouts and titles come from _main.
    LocalDatabase &_userData;
};
