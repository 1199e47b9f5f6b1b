#pragma once

#include "shared/data/form_table_layout_for_entry.h"

#include <QString>
#include <optional>

// Between cells of a table's grid (0-based, header rows and side-title
// columns included), data cells (0-based from the first cell after them) and
// stored cells ("<column>_<row>": 1-based grid index plus one).
struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell &) const = default;
};

struct DataCell {
    int column = 0;
    int row = 0;
    bool operator==(const DataCell &) const = default;
};

// None for a cell of the header rows or the side-title columns.
std::optional<DataCell> dataGridIndicesForWorksheetCell(const GridCell &cell, const FormTableLayoutForEntry &layout);
GridCell worksheetCellForDataGrid(int dataRow, int dataColumn, const FormTableLayoutForEntry &layout);
// The value-map key of a data cell.
QString cellValueStorageKey(int dataRow, int dataColumn, const FormTableLayoutForEntry &layout);

// Whether a stored address lies in the table's data area.
bool storedCellInDataArea(qint64 column, qint64 row, const FormTableLayoutForEntry &layout);

// "<column>_<row>" read back: none unless "_" stands after the first
// character and both sides are integers.
std::optional<std::pair<qint64, qint64>> parseCellValueKey(const QString &key);
QString cellValueKey(qint64 column, qint64 row);
