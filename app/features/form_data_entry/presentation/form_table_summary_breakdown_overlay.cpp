/*
 * Turns a focused grid cell into a background read of its breakdown and hands the pending result
 * to the read-only table panel. The open function checks the cell, rebases it to data coordinates
 * and submits the read to the executor; the show function converts the result to the panel's table
 * type. The panel receives a future, so neither function waits for the rows.
 */
#include "features/form_data_entry/presentation/form_table_summary_breakdown_overlay.h"

#include "core/async/serial_executor.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown_print_heading.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"

#include <QWidget>

// Chains the conversion onto a copy of the future, as then() cannot be called on a const
// reference; the copy shares the same pending result.
void showFormTableSummaryBreakdownOverlay(OrvantaReadOnlyTableOverlayController &panel, QWidget *view,
                                          const QFuture<std::optional<FormTableSummaryBreakdownTable>> &breakdown,
                                          const QString &printHeading)
{
    // A pure conversion: it runs wherever the read finished. A failed read
    // carries its error on to the panel.
    QFuture<std::optional<OrvantaReadOnlyTableData>> data =
        QFuture<std::optional<FormTableSummaryBreakdownTable>>(breakdown).then(
            [](std::optional<FormTableSummaryBreakdownTable> table) -> std::optional<OrvantaReadOnlyTableData> {
                if (!table)
                    return std::nullopt;
                return OrvantaReadOnlyTableData{table->title, table->columnHeaders, table->dataRows};
            });
    panel.show(view, data, printHeading);
}

bool openFormTableSummaryBreakdown(OrvantaReadOnlyTableOverlayController &panel, QWidget *view,
                                   const std::shared_ptr<SummaryReportsRepository> &repository,
                                   SerialExecutor &executor, const FormTableSummaryBreakdownRequest &request,
                                   FormTableSummaryBreakdownKind kind,
                                   const std::function<void(const QString &)> &notice)
{
    const FormTableLayoutForEntry &layout = request.layout;
    // Cells inside the fixed rows or fixed columns have no data coordinates; letting them through
    // would make the subtraction below negative.
    if (!request.focusCell || request.focusCell->row < layout.fixedRows
        || request.focusCell->column < layout.fixedColumns) {
        if (notice)
            notice(QStringLiteral("Выберите ячейку данных в таблице."));
        return false;
    }
    // With 2 fixed rows and 3 fixed columns, a focus at row 5, column 4 becomes data row 3, data
    // column 1.
    const qint64 dataColumn = request.focusCell->column - layout.fixedColumns;
    const qint64 dataRow = request.focusCell->row - layout.fixedRows;
    const qint64 summaryReportId = request.summaryReportId;
    const qint64 tableId = request.tableId;
    const int year = request.year;
    // The task may run after this function has returned, so it captures plain values and its own
    // share of the repository, never the request reference.
    auto store = repository;
    QFuture<std::optional<FormTableSummaryBreakdownTable>> pending =
        executor.submit([store, dataColumn, dataRow, kind, summaryReportId, tableId, year] {
            return store->loadSummaryLpuBreakdown(dataColumn, dataRow, kind, summaryReportId, tableId, year);
        });
    showFormTableSummaryBreakdownOverlay(panel, view, pending,
                                         formTableSummaryBreakdownPrintHeading(request.storageTitle,
                                                                               request.reportLevelTitle,
                                                                               request.summaryReportTitle, request.year));
    return true;
}
