#pragma once

#include "features/form_transfer/domain/form_excel_sheet_records.h"

#include <QList>
#include <QString>
#include <optional>

// One table of a form as the workbook export lists it.
struct FormExcelTableItem {
    qint64 id = 0;
    QString tableName;
    QString title;
};

// What the per-unit workbook export reads: the form's tables, each table's
// layout and title cells, and the stored values of an organisation or a
// summary report for the year.
class FormExcelExportSource {
public:
    virtual ~FormExcelExportSource() = default;

    // By table name without regard to case, then id.
    virtual QList<FormExcelTableItem> loadTablesForForm(qint64 formId) = 0;
    virtual std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) = 0;
    virtual QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) = 0;
    virtual CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 reportId, qint64 tableId, int year) = 0;
};
