#pragma once

#include "shared/services/formula/table_formula_bundle.h"

#include <QHash>

#include <optional>
#include <vector>

// A table's stored values by 1-based grid column and row, as the checks read
// them. Dense for any table of a sane size: a check reads cells millions of
// times, and look-ups by text key slow down as the table grows. A screen that
// checks after every save keeps one and sets the cells it writes, so a check
// costs its lines, not the size of the table.
class FormulaCellTable {
public:
    FormulaCellTable() = default;
    // Values keyed "<column>_<row>" as the store keeps them; keys that are
    // not such a pair are ignored.
    FormulaCellTable(const FormulaCellValues &values, int totalColumns, int totalRows);
    // An empty table of that size, to be filled by set().
    FormulaCellTable(int totalColumns, int totalRows) : FormulaCellTable(FormulaCellValues(), totalColumns, totalRows) {}

    void set(qint64 column, qint64 row, double value)
    {
        if (!_dense) {
            _sparse.insert(key(column, row), value);
            return;
        }
        // A cell outside the table is never read.
        if (column >= 0 && column < _columns && row >= 0 && row < _rows)
            _values[size_t(row) * size_t(_columns) + size_t(column)] = value;
    }
    // The stored value, 0 when none.
    double at(qint64 column, qint64 row) const
    {
        if (!_dense)
            return _sparse.value(key(column, row), 0.0);
        if (column < 0 || column >= _columns || row < 0 || row >= _rows)
            return 0.0;
        return _values[size_t(row) * size_t(_columns) + size_t(column)];
    }

    // Whether set() keeps the cell (a dense table drops cells outside it).
    bool holds(qint64 column, qint64 row) const
    {
        return !_dense || (column >= 0 && column < _columns && row >= 0 && row < _rows);
    }
    // Calls f(column, row, value) for every cell that is not 0.
    template <typename F>
    void forEachNonZero(F &&f) const
    {
        if (!_dense) {
            for (auto it = _sparse.cbegin(); it != _sparse.cend(); ++it)
                if (it.value() != 0.0)
                    f(qint64(qint32(quint32(it.key() >> 32))), qint64(qint32(quint32(it.key() & 0xffffffffu))), it.value());
            return;
        }
        for (qint64 row = 0; row < _rows; ++row) {
            const double *line = _values.data() + size_t(row) * size_t(_columns);
            for (qint64 column = 0; column < _columns; ++column)
                if (line[column] != 0.0)
                    f(column, row, line[column]);
        }
    }

    // What a compiled check reads directly: the array and a cell's place in
    // it, none for a cell outside the table (which reads as 0). Only for a
    // dense table.
    bool isDense() const { return _dense; }
    qint64 columnCount() const { return _columns; }
    qint64 rowCount() const { return _rows; }
    const double *denseValues() const { return _values.data(); }
    std::optional<size_t> denseIndex(qint64 column, qint64 row) const
    {
        if (!_dense || column < 0 || column >= _columns || row < 0 || row >= _rows)
            return std::nullopt;
        return size_t(row) * size_t(_columns) + size_t(column);
    }

private:
    static quint64 key(qint64 column, qint64 row)
    {
        return (quint64(quint32(column)) << 32) | quint32(row);
    }
    static constexpr qint64 kMaxDense = 8 * 1024 * 1024;
    qint64 _columns = 0;
    qint64 _rows = 0;
    bool _dense = true;
    std::vector<double> _values;
    QHash<quint64, double> _sparse;
};
