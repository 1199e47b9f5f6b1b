/*
 * Adds up the cell values of several summary reports, reading each through the virtual
 * single-report method.
 */
#include "features/indicators/data/report_cell_data_support.h"

FormulaCellValues ReportCellDataSupport::loadSummaryCellValuesSummed(const QList<qint64> &summaryReportIds,
                                                                     qint64 tableId, int year) const
{
    if (summaryReportIds.isEmpty())
        return {};
    if (summaryReportIds.size() == 1)
        return loadSummaryCellValues(summaryReportIds.first(), tableId, year);
    FormulaCellValues sum;
    for (qint64 id : summaryReportIds) {
        const FormulaCellValues values = loadSummaryCellValues(id, tableId, year);
        // A key new to the sum starts at zero, so 2 and 3 under "4_7" give 5.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            sum[it.key()] += it.value();
    }
    return sum;
}
