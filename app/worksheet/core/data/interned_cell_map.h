#pragma once

#include "worksheet/core/data/cell_map.h"

#include <QHash>
#include <deque>
#include <utility>
#include <vector>

namespace worksheet {

// A CellMap for values that repeat from cell to cell (a grid's number
// formats: one or two serve thousands of cells). Each distinct value is
// kept once, cells refer to it by number, and to a reader it answers as a
// CellMap holding a copy in every cell: the same finds, sizes and order.
// Distinct values stay until clear().
template <typename V>
class InternedCellMap {
public:
    // See CellMap::useDenseIndex; call while empty.
    void useDenseIndex(int rows, int columns) { _cells.useDenseIndex(rows, columns); }
    void reserve(qsizetype more) { _cells.reserve(more); }

    const V *find(CellCoordinate cell) const
    {
        const quint32 *id = _cells.find(cell);
        return id ? &_pool[*id] : nullptr;
    }
    bool contains(CellCoordinate cell) const { return _cells.contains(cell); }
    qsizetype size() const { return _cells.size(); }
    bool isEmpty() const { return _cells.isEmpty(); }

    void set(CellCoordinate cell, const V &value) { _cells.set(cell, intern(value)); }
    bool remove(CellCoordinate cell) { return _cells.remove(cell); }
    void clear()
    {
        _cells.clear();
        _pool.clear();
        _ids.clear();
        _last = kNone;
    }

    // Visits the entries in map order.
    template <typename F>
    void forEach(F &&visit) const
    {
        _cells.forEach([&](CellCoordinate cell, quint32 id) { visit(cell, _pool[id]); });
    }
    std::vector<CellCoordinate> cellsIn(const CellRange &range) const { return _cells.cellsIn(range); }
    std::vector<std::pair<CellCoordinate, V>> entriesIn(const CellRange &range) const
    {
        return cellMapEntriesIn<V>(*this, range);
    }

private:
    static constexpr quint32 kNone = ~quint32(0);

    quint32 intern(const V &value)
    {
        // Writes come in runs of one value; a run costs one comparison a cell.
        if (_last != kNone && _pool[_last] == value)
            return _last;
        if (const auto it = _ids.constFind(value); it != _ids.cend())
            return _last = *it;
        const quint32 id = quint32(_pool.size());
        _pool.push_back(value);
        _ids.insert(value, id);
        return _last = id;
    }

    CellMap<quint32> _cells;
    // A deque, so a value found stays where it is while others are added.
    std::deque<V> _pool;
    QHash<V, quint32> _ids;
    quint32 _last = kNone;
};

} // namespace worksheet
