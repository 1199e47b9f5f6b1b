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
    // The entries of a large hash and the texts of their keys lie wherever
    // they were allocated, so each one waits on memory: the entry a few
    // steps ahead is fetched, and the text of a nearer one.
    constexpr int kTextAhead = 12;
    constexpr int kEntryAhead = 32;
    auto text = values.cbegin();
    auto entry = values.cbegin();
    for (int i = 0; i < kEntryAhead && entry != values.cend(); ++i, ++entry) {
        __builtin_prefetch(&entry.key());
        if (i < kTextAhead) {
            __builtin_prefetch(text.key().constData());
            ++text;
        }
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (entry != values.cend()) {
            __builtin_prefetch(&entry.key());
            ++entry;
        }
        if (text != values.cend()) {
            __builtin_prefetch(text.key().constData());
            ++text;
        }
        if (const auto k = formula_term::parseStoredCellKey(it.key()))
            set(qint64(*k >> 32), qint64(*k & 0xffffffffu), it.value());
    }
}

