#pragma once

#include <QString>

#include <optional>

// 0-based indices of a cell in a table's data area: row 0 is the first row
// under the header, column 0 the first column right of the side titles.
struct DataGridIndices {
    int column = 0;
    int row = 0;

    bool operator==(const DataGridIndices &) const = default;
};

// The control highlight key of a data cell: «<row>_c<column>», e.g. «4_c2».
QString controlHighlightCellKey(int dataRow, int dataColumn);

// (data column, data row) of a highlight key; none for anything that is not
// two non-negative integers around "_c".
std::optional<DataGridIndices> dataGridIndicesFromControlHighlightKey(const QString &key);
