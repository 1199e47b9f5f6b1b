/*
 * Answers the workbook exports by passing each request on to the matching section of the store,
 * with no caching or error handling of its own beyond one check on summary values.
 */
#include "features/form_transfer/data/repository_form_excel_export_source.h"

#include "core/utils/app_error.h"

QList<FormExcelTableItem> RepositoryFormExcelExportSource::loadTablesForForm(qint64 formId)
{
    QList<FormExcelTableItem> out;
    for (const FormDataTableSummary &t : _catalog.loadTablesForForm(formId))
        out.append({t.id, t.tableName, t.title});
    return out;
}

std::optional<FormTableLayoutForEntry> RepositoryFormExcelExportSource::loadTableLayout(qint64 tableId)
{
    return _layouts.loadTableLayout(tableId);
}

QList<TableTitleCell> RepositoryFormExcelExportSource::loadTableTitlesForExcelExport(qint64 tableId)
{
    return _titles.loadTableTitlesForExcelExport(tableId);
}

CellValueMap RepositoryFormExcelExportSource::loadCellValues(qint64 hospitalId, qint64 tableId, int year)
{
    return _cells.loadCellValues(hospitalId, tableId, year);
}

CellValueMap RepositoryFormExcelExportSource::loadSummaryCellValues(qint64 summaryReportId, qint64 reportId,
                                                                    qint64 tableId, int year)
{
    // The store call below takes no report id, so a non-zero one would otherwise be dropped and
    // the annual figures returned as if they were that report's; the check stops this before any
    // read.
    if (reportId != 0)
        throw AppError::state(QStringLiteral("Значения свода читаются только для годового отчёта"));
    return _cells.loadSummaryCellValues(summaryReportId, tableId, year);
}
