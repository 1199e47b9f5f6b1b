/*
 * Splits a calculated cell, row or column into what each organisation adds to it. The chosen cell
 * is resolved first and its organisations fix the lines of the result; the other cells of the row
 * or column then fill values for those lines only. One calculator serves the whole call, so what
 * it has cached for one cell is reused for the next.
 */
#include "features/calculated_forms/data/local_calculated_table_breakdown.h"

#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/data/local_get_net_table_calculator.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown_builder.h"
#include "shared/data/form_table_cell_coordinates.h"

#include <QMap>
#include <QSet>

std::optional<FormTableSummaryBreakdownTable> loadCalculatedTableBreakdown(LocalDatabase &main,
                                                                           LocalDatabase &userData,
                                                                           const CalculatedTableBreakdownQuery &query)
{
    const int dataColumn = query.dataColumn;
    const int dataRow = query.dataRow;
    const qint64 tableId = query.tableId;
    const int year = query.year;
    const FormTableLayoutForEntry &layout = query.layout;
    const QList<NetHospital> participants =
        loadNetHospitals(main, summaryIncludedHospitalIds(main, userData, query.summaryReportId));
    GetNetTableCalculator calculator(main, userData);
    const NetCellBreakdown chosen = calculator.breakdownCell(dataColumn, dataRow, tableId, participants, year);
    const QSet<qint64> listed(chosen.hospitalIds.begin(), chosen.hospitalIds.end());
    QList<SummaryIncludedHospital> lines;
    // Keeps the order of query.hospitals; an organisation that only another cell of the row or
    // column selects gets no line.
    for (const SummaryIncludedHospital &h : query.hospitals)
        if (listed.contains(h.id))
            lines.append(h);
    QMap<qint64, CellValueMap> values;
    for (const SummaryIncludedHospital &h : lines)
        values.insert(h.id, {});
    // Data indexes count from zero, and keys add the fixed part and 2, as calculateTable does:
    // with 2 fixed columns, data column 0 has key column 4. An organisation the cell does not
    // select gets no entry, which differs from a stored 0.
    auto putCell = [&](int columnIndex, int rowIndex, const NetCellBreakdown &cell) {
        const QString key =
            cellValueKey(layout.fixedColumns + columnIndex + 2, layout.fixedRows + rowIndex + 2);
        for (const SummaryIncludedHospital &h : lines) {
            const auto it = cell.valueByHospital.constFind(h.id);
            if (it != cell.valueByHospital.cend())
                values[h.id].insert(key, it.value());
        }
    };
    switch (query.kind) {
    case FormTableSummaryBreakdownKind::cell:
        putCell(dataColumn, dataRow, chosen);
        break;
    case FormTableSummaryBreakdownKind::row:
        // The chosen cell is already computed, so it is reused instead of being resolved again.
        for (int j = 0; j < FormTableSummaryBreakdownBuilder::dataColumnCount(layout); ++j)
            putCell(j, dataRow,
                    j == dataColumn ? chosen : calculator.breakdownCell(j, dataRow, tableId, participants, year));
        break;
    case FormTableSummaryBreakdownKind::column:
        for (int j = 0; j < FormTableSummaryBreakdownBuilder::dataRowCount(layout); ++j)
            putCell(dataColumn, j,
                    j == dataRow ? chosen : calculator.breakdownCell(dataColumn, j, tableId, participants, year));
        break;
    }
    return FormTableSummaryBreakdownBuilder::buildSummaryLpuBreakdown(
        dataColumn, dataRow, lines, query.kind, layout,
        LocalFormDataEntryRepository(main, userData).loadSummaryCellValues(query.summaryReportId, tableId, year),
        query.title, values);
}

void registerCalculatedTableBreakdown()
{
    setCalculatedTableBreakdown(&loadCalculatedTableBreakdown);
}
