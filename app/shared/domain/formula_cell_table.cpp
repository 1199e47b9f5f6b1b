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
    // table waits on memory for each one. The entries are listed first (the
    // hash keeps them close together), then their texts are read from the
    // list with the text a few entries ahead already fetched.
    struct Entry {
        const QChar *text;
        qsizetype size;
        double value;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(values.size()));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.push_back({it.key().constData(), it.key().size(), it.value()});
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size())
            __builtin_prefetch(entries[i + kAhead].text);
        const Entry &e = entries[i];
        if (const auto k = formula_term::parseStoredCellKey(QStringView(e.text, e.size)))
            set(qint64(*k >> 32), qint64(*k & 0xffffffffu), e.value);
    }
}
