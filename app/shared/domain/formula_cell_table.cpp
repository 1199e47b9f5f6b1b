#include "shared/domain/formula_cell_table.h"

#include "shared/domain/formula_term_reading.h"

#include <algorithm>

FormulaCellTable::FormulaCellTable(const FormulaCellValues &values, int totalColumns, int totalRows)
{
    // Keys name the grid position plus one; the extra column and row keep
    // every key of the table inside the array.
    _columns = qint64(std::max(totalColumns, 0)) + 2;
    _rows = qint64(std::max(totalRows, 0)) + 2;
    _dense = _columns * _rows <= kMaxDense;
    if (_dense)
        _values.assign(size_t(_columns * _rows), 0.0);
    else
        _sparse.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const auto k = formula_term::parseStoredCellKey(it.key()))
            set(qint64(*k >> 32), qint64(*k & 0xffffffffu), it.value());
    }
}

void FormulaCellTable::set(qint64 column, qint64 row, double value)
{
    if (!_dense) {
        _sparse.insert(key(column, row), value);
        return;
    }
    // A cell outside the table is never read.
    if (column >= 0 && column < _columns && row >= 0 && row < _rows)
        _values[size_t(row) * size_t(_columns) + size_t(column)] = value;
}
