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
    // The texts of the keys lie wherever they were allocated, so a large
    // table waits on memory for each one: the text a few keys ahead is
    // fetched while the current one is read.
    constexpr int kAhead = 8;
    auto ahead = values.cbegin();
    for (int i = 0; i < kAhead && ahead != values.cend(); ++i, ++ahead)
        __builtin_prefetch(ahead.key().constData());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (ahead != values.cend()) {
            __builtin_prefetch(ahead.key().constData());
            ++ahead;
        }
        if (const auto k = formula_term::parseStoredCellKey(it.key()))
            set(qint64(*k >> 32), qint64(*k & 0xffffffffu), it.value());
    }
}

