#pragma once

#include "worksheet/core/models/cell_range.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>
#include <vector>

namespace worksheet {

// A map from cells to values that remembers the order in which cells were
// first stored: replacing an entry keeps its place, removing it and storing
// it again moves it to the end. Removal leaves a hole that later compaction
// closes, so removals stay cheap during range clears.
//
// Told the size of its grid, a map over a grid of at most kMaxDenseCells
// cells finds an entry by the cell's position instead of by hashing it
// (cells outside the grid are still hashed).
template <typename V>
class CellMap {
public:
    struct Entry {
        CellCoordinate cell;
        V value;
    };

    static constexpr qint64 kMaxDenseCells = qint64(1) << 20;

    // Call while the map is empty.
    void useDenseIndex(int rows, int columns)
    {
        if (rows > 0 && columns > 0 && qint64(rows) * columns <= kMaxDenseCells) {
            _denseRows = rows;
            _denseColumns = columns;
        }
    }

    // Room for that many more entries, so a store filled at once does not
    // move its entries while it grows.
    void reserve(qsizetype more) { _slots.reserve(_slots.size() + size_t(std::max<qsizetype>(more, 0))); }

    const V *find(CellCoordinate cell) const
    {
        const qsizetype at = slotOf(cell);
        return at < 0 ? nullptr : &_slots[size_t(at)].value;
    }
    bool contains(CellCoordinate cell) const { return slotOf(cell) >= 0; }
    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }

    void set(CellCoordinate cell, V value)
    {
        const qsizetype at = slotOf(cell);
        if (at >= 0) {
            _slots[size_t(at)].value = std::move(value);
            return;
        }
        setSlot(cell, qsizetype(_slots.size()));
        _slots.push_back(Entry{cell, std::move(value)});
        ++_count;
    }

    bool remove(CellCoordinate cell)
    {
        const qsizetype at = slotOf(cell);
        if (at < 0)
            return false;
        Entry &slot = _slots[size_t(at)];
        slot.cell = kHole;
        // What the value holds goes now where it can; else at compaction.
        if constexpr (std::is_default_constructible_v<V>)
            slot.value = V();
        clearSlot(cell);
        --_count;
        ++_holes;
        if (_holes > 64 && _holes > qsizetype(_slots.size()) / 2)
            compact();
        return true;
    }

    void clear()
    {
        _index.clear();
        _dense.clear();
        _slots.clear();
        _holes = 0;
        _count = 0;
    }

    // Visits the entries in map order.
    template <typename F>
    void forEach(F &&visit) const
    {
        for (const Entry &slot : _slots)
            if (!(slot.cell == kHole))
                visit(slot.cell, slot.value);
    }

    std::vector<CellCoordinate> cellsIn(const CellRange &range) const
    {
        std::vector<CellCoordinate> cells;
        forEach([&](CellCoordinate cell, const V &) {
            if (range.contains(cell))
                cells.push_back(cell);
        });
        return cells;
    }

    std::vector<std::pair<CellCoordinate, V>> entriesIn(const CellRange &range) const
    {
        std::vector<std::pair<CellCoordinate, V>> entries;
        forEach([&](CellCoordinate cell, const V &value) {
            if (range.contains(cell))
                entries.emplace_back(cell, value);
        });
        return entries;
    }

private:
    // The cell of a removed entry's slot; no grid reaches it.
    static constexpr CellCoordinate kHole{INT_MIN, INT_MIN};

    // Position in the dense index, or -1 for a cell outside the grid.
    qint64 densePosition(CellCoordinate cell) const
    {
        if (cell.row < 0 || cell.column < 0 || cell.row >= _denseRows || cell.column >= _denseColumns)
            return -1;
        return qint64(cell.row) * _denseColumns + cell.column;
    }

    qsizetype slotOf(CellCoordinate cell) const
    {
        if (const qint64 at = densePosition(cell); at >= 0)
            return _dense.empty() ? -1 : qsizetype(_dense[size_t(at)]);
        const auto it = _index.constFind(cell.key());
        return it == _index.cend() ? -1 : *it;
    }

    void setSlot(CellCoordinate cell, qsizetype slot)
    {
        if (const qint64 at = densePosition(cell); at >= 0) {
            // Made on the first entry, so a map that stays empty costs nothing.
            if (_dense.empty())
                _dense.assign(size_t(_denseRows) * size_t(_denseColumns), -1);
            _dense[size_t(at)] = qint32(slot);
            return;
        }
        _index.insert(cell.key(), slot);
    }

    void clearSlot(CellCoordinate cell)
    {
        if (const qint64 at = densePosition(cell); at >= 0) {
            _dense[size_t(at)] = -1;
            return;
        }
        _index.remove(cell.key());
    }

    void compact()
    {
        std::vector<Entry> kept;
        kept.reserve(size_t(_count));
        for (Entry &slot : _slots) {
            if (slot.cell == kHole)
                continue;
            setSlot(slot.cell, qsizetype(kept.size()));
            kept.push_back(std::move(slot));
        }
        _slots = std::move(kept);
        _holes = 0;
    }

    QHash<quint64, qsizetype> _index;
    std::vector<qint32> _dense;
    int _denseRows = 0;
    int _denseColumns = 0;
    // In the order of first storing; removed entries leave holes.
    std::vector<Entry> _slots;
    qsizetype _holes = 0;
    qsizetype _count = 0;
};

} // namespace worksheet
