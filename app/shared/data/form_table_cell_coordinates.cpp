/*
 * Shifts cell addresses between the grid, the data area and the stored keys by the layout's fixed
 * row and column counts. A stored number is the 0-based grid index plus 2, and the key builder and
 * the range check both rest on that offset.
 */
#include "shared/data/form_table_cell_coordinates.h"

std::optional<DataCell> dataGridIndicesForWorksheetCell(const GridCell &cell, const FormTableLayoutForEntry &layout)
{
    if (cell.row < layout.fixedRows || cell.column < layout.fixedColumns)
        return std::nullopt;
    return DataCell{cell.column - layout.fixedColumns, cell.row - layout.fixedRows};
}

GridCell worksheetCellForDataGrid(int dataRow, int dataColumn, const FormTableLayoutForEntry &layout)
{
    return GridCell{dataRow + layout.fixedRows, dataColumn + layout.fixedColumns};
}

QString cellValueStorageKey(int dataRow, int dataColumn, const FormTableLayoutForEntry &layout)
{
    // With 2 fixed columns and 3 fixed rows the first data cell gets the key "4_5": column first,
    // unlike the arguments.
    return cellValueKey(layout.fixedColumns + dataColumn + 2, layout.fixedRows + dataRow + 2);
}

bool storedCellInDataArea(qint64 column, qint64 row, const FormTableLayoutForEntry &layout)
{
    if (layout.totalColumns <= 0 || layout.totalRows <= 0)
        return false;
    // With 2 fixed of 10 columns, stored columns 4 to 11 pass.
    return layout.fixedColumns + 1 < column && column <= layout.totalColumns + 1 && layout.fixedRows + 1 < row
        && row <= layout.totalRows + 1;
}

std::optional<std::pair<qint64, qint64>> parseCellValueKey(const QString &key)
{
    const qsizetype cut = key.indexOf(QLatin1Char('_'));
    if (cut <= 0)
        return std::nullopt;
    bool okColumn = false;
    bool okRow = false;
    const qint64 column = key.left(cut).toLongLong(&okColumn);
    // "1_2_3" fails here, since "2_3" is no integer.
    const qint64 row = key.mid(cut + 1).toLongLong(&okRow);
    if (!okColumn || !okRow)
        return std::nullopt;
    return std::make_pair(column, row);
}

QString cellValueKey(qint64 column, qint64 row)
{
    return QString::number(column) + QLatin1Char('_') + QString::number(row);
}
