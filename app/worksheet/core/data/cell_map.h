#pragma once

#include "worksheet/core/models/cell_range.h"

#include <QHash>
#include <optional>
#include <utility>
#include <vector>

namespace worksheet {

// A map from cells to values that remembers the order in which cells were
// first stored: replacing an entry keeps its place, removing it and storing
// it again moves it to the end. Removal leaves a hole that later compaction
// closes, so removals stay cheap during range clears.
template <typename V>
class CellMap {
public:
    struct Entry {
        CellCoordinate cell;
        V value;
    };

    const V *find(CellCoordinate cell) const
    {
        const auto it = _index.constFind(cell.key());
        return it == _index.cend() ? nullptr : &_slots[size_t(*it)]->value;
    }
    bool contains(CellCoordinate cell) const { return _index.contains(cell.key()); }
    qsizetype size() const { return _index.size(); }
    bool isEmpty() const { return _index.isEmpty(); }

    void set(CellCoordinate cell, V value)
    {
        const auto it = _index.constFind(cell.key());
        if (it != _index.cend()) {
            _slots[size_t(*it)]->value = std::move(value);
            return;
        }
        _index.insert(cell.key(), qsizetype(_slots.size()));
        _slots.push_back(Entry{cell, std::move(value)});
    }

    bool remove(CellCoordinate cell)
    {
        const auto it = _index.constFind(cell.key());
        if (it == _index.cend())
            return false;
        _slots[size_t(*it)].reset();
        _index.erase(it);
        ++_holes;
        if (_holes > 64 && _holes > qsizetype(_slots.size()) / 2)
            compact();
        return true;
    }

    void clear()
    {
        _index.clear();
        _slots.clear();
        _holes = 0;
    }

    // Visits the entries in map order.
    template <typename F>
    void forEach(F &&visit) const
    {
        for (const auto &slot : _slots)
            if (slot)
                visit(slot->cell, slot->value);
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
    void compact()
    {
        std::vector<std::optional<Entry>> kept;
        kept.reserve(size_t(_index.size()));
        for (auto &slot : _slots) {
            if (!slot)
                continue;
            _index[slot->cell.key()] = qsizetype(kept.size());
            kept.push_back(std::move(slot));
        }
        _slots = std::move(kept);
        _holes = 0;
    }

    QHash<quint64, qsizetype> _index;
    std::vector<std::optional<Entry>> _slots;
    qsizetype _holes = 0;
};

} // namespace worksheet
