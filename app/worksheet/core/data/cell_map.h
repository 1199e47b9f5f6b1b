#pragma once

#include "worksheet/core/models/cell_range.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace worksheet {

// The entries of a map (anything with forEach over cells and values) that
// lie in a range, in map order.
template <typename V, typename Map>
std::vector<std::pair<CellCoordinate, V>> cellMapEntriesIn(const Map &map, const CellRange &range)
{
    std::vector<std::pair<CellCoordinate, V>> entries;
    map.forEach([&](CellCoordinate cell, const V &value) {
        if (range.contains(cell))
            entries.emplace_back(cell, value);
    });
    return entries;
}

// A map from cells to values that remembers the order in which cells were
// first stored: replacing an entry keeps its place, removing it and storing
// it again moves it to the end. Removal leaves a hole that later compaction
// closes, so removals stay cheap during range clears.
//
// Told the size of its grid, a map whose grid takes at most kMaxDenseTiles
// pieces of the position index (a long table of a million rows by a few
// dozen columns does) finds an entry by the cell's position instead of by
// hashing it (cells outside the grid are still hashed): a hashed look-up
// far down a long table misses the processor's caches on every cell.
//
// Entries and the position index are kept in pieces of a few kilobytes,
// made as they are first needed: a map of a few title cells over a large
// grid makes only the pieces its cells fall in, and a grid built when a
// table opens takes memory the allocator has at hand instead of megabytes
// of fresh pages.
template <typename V>
class CellMap {
public:
    struct Entry {
        CellCoordinate cell;
        V value;
    };

    // The list of pieces is made whole on the first entry: at most 512 KB.
    static constexpr qint64 kMaxDenseTiles = qint64(1) << 16;

    // Call while the map is empty.
    void useDenseIndex(int rows, int columns)
    {
        const qint64 tiles = rows > 0 && columns > 0
            ? ((qint64(rows) + (1 << kTileRowShift) - 1) >> kTileRowShift) * ((qint64(columns) + kTileColumns - 1) / kTileColumns)
            : 0;
        if (tiles > 0 && tiles <= kMaxDenseTiles) {
            _denseRows = rows;
            _denseColumns = columns;
            _tilesAcross = (columns + kTileColumns - 1) / kTileColumns;
        }
    }

    // Whether cells of the grid are found by their position.
    bool indexesByPosition() const { return _denseRows > 0; }

    // Room for that many more entries' piece list, so a store filled at
    // once never moves it while it grows.
    void reserve(qsizetype more)
    {
        const size_t entries = size_t(_used) + size_t(std::max<qsizetype>(more, 0));
        _chunks.reserve((entries + kChunkEntries - 1) / kChunkEntries);
    }

    const V *find(CellCoordinate cell) const
    {
        const qsizetype at = slotOf(cell);
        return at < 0 ? nullptr : &slot(at).value;
    }
    bool contains(CellCoordinate cell) const { return slotOf(cell) >= 0; }
    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }

    template <typename U>
    void set(CellCoordinate cell, U &&value)
    {
        if (inGrid(cell)) {
            // One look-up finds the cell's place in the index and fills it.
            qint32 &at = denseSlot(cell);
            if (at >= 0) {
                slot(at).value = std::forward<U>(value);
                return;
            }
            at = qint32(_used);
        } else {
            const auto it = _index.constFind(cell.key());
            if (it != _index.cend()) {
                slot(*it).value = std::forward<U>(value);
                return;
            }
            _index.insert(cell.key(), _used);
        }
        append(cell, std::forward<U>(value));
        ++_count;
    }

    bool remove(CellCoordinate cell)
    {
        const qsizetype at = slotOf(cell);
        if (at < 0)
            return false;
        Entry &entry = slot(at);
        entry.cell = kHole;
        // What the value holds goes now where it can; else at compaction.
        if constexpr (std::is_default_constructible_v<V>)
            entry.value = V();
        clearSlot(cell);
        --_count;
        ++_holes;
        if (_holes > 64 && _holes > _used / 2)
            compact();
        return true;
    }

    void clear()
    {
        _index.clear();
        _tiles.clear();
        _chunks.clear();
        _used = 0;
        _holes = 0;
        _count = 0;
    }

    // Visits the entries in map order.
    template <typename F>
    void forEach(F &&visit) const
    {
        for (const std::vector<Entry> &chunk : _chunks)
            for (const Entry &entry : chunk)
                if (!(entry.cell == kHole))
                    visit(entry.cell, entry.value);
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
        return cellMapEntriesIn<V>(*this, range);
    }

private:
    // The cell of a removed entry's slot; no grid reaches it.
    static constexpr CellCoordinate kHole{INT_MIN, INT_MIN};
    // A piece of the position index covers 64 rows of 16 columns (4 KB);
    // a piece of the entries holds 1024 of them.
    static constexpr int kTileRowShift = 6;
    static constexpr int kTileColumnShift = 4;
    static constexpr int kTileColumns = 1 << kTileColumnShift;
    static constexpr size_t kTileCells = size_t(1) << (kTileRowShift + kTileColumnShift);
    static constexpr int kChunkShift = 10;
    static constexpr size_t kChunkEntries = size_t(1) << kChunkShift;

    const Entry &slot(qsizetype at) const { return _chunks[size_t(at) >> kChunkShift][size_t(at) & (kChunkEntries - 1)]; }
    Entry &slot(qsizetype at) { return _chunks[size_t(at) >> kChunkShift][size_t(at) & (kChunkEntries - 1)]; }

    // Each piece is made with room for all its entries, so an entry never
    // moves once stored.
    template <typename U>
    void append(CellCoordinate cell, U &&value)
    {
        if (_chunks.empty() || _chunks.back().size() == kChunkEntries) {
            _chunks.emplace_back();
            _chunks.back().reserve(kChunkEntries);
        }
        _chunks.back().push_back(Entry{cell, std::forward<U>(value)});
        ++_used;
    }

    bool inGrid(CellCoordinate cell) const
    {
        return cell.row >= 0 && cell.column >= 0 && cell.row < _denseRows && cell.column < _denseColumns;
    }
    size_t tileOf(CellCoordinate cell) const
    {
        return size_t(cell.row >> kTileRowShift) * size_t(_tilesAcross) + size_t(cell.column >> kTileColumnShift);
    }
    static size_t placeInTile(CellCoordinate cell)
    {
        return (size_t(cell.row & ((1 << kTileRowShift) - 1)) << kTileColumnShift) | size_t(cell.column & (kTileColumns - 1));
    }

    qsizetype slotOf(CellCoordinate cell) const
    {
        if (inGrid(cell)) {
            if (_tiles.empty())
                return -1;
            const qint32 *tile = _tiles[tileOf(cell)].get();
            return tile ? qsizetype(tile[placeInTile(cell)]) : -1;
        }
        const auto it = _index.constFind(cell.key());
        return it == _index.cend() ? -1 : *it;
    }

    // The cell's place in the position index; the cell is in the grid.
    qint32 &denseSlot(CellCoordinate cell)
    {
        // Made on the first entry, so a map that stays empty costs nothing.
        if (_tiles.empty())
            _tiles.resize(size_t((_denseRows + (1 << kTileRowShift) - 1) >> kTileRowShift) * size_t(_tilesAcross));
        std::unique_ptr<qint32[]> &tile = _tiles[tileOf(cell)];
        if (!tile) {
            tile.reset(new qint32[kTileCells]);
            std::fill_n(tile.get(), kTileCells, qint32(-1));
        }
        return tile[placeInTile(cell)];
    }

    void setSlot(CellCoordinate cell, qsizetype at)
    {
        if (inGrid(cell))
            denseSlot(cell) = qint32(at);
        else
            _index.insert(cell.key(), at);
    }

    void clearSlot(CellCoordinate cell)
    {
        if (inGrid(cell)) {
            _tiles[tileOf(cell)][placeInTile(cell)] = -1;
            return;
        }
        _index.remove(cell.key());
    }

    void compact()
    {
        std::vector<std::vector<Entry>> chunks = std::move(_chunks);
        _chunks.clear();
        _chunks.reserve((size_t(_count) + kChunkEntries - 1) / kChunkEntries);
        _used = 0;
        for (std::vector<Entry> &chunk : chunks)
            for (Entry &entry : chunk) {
                if (entry.cell == kHole)
                    continue;
                setSlot(entry.cell, _used);
                append(entry.cell, std::move(entry.value));
            }
        _holes = 0;
    }

    QHash<quint64, qsizetype> _index;
    std::vector<std::unique_ptr<qint32[]>> _tiles;
    int _denseRows = 0;
    int _denseColumns = 0;
    int _tilesAcross = 0;
    // In the order of first storing; removed entries leave holes.
    std::vector<std::vector<Entry>> _chunks;
    qsizetype _used = 0;
    qsizetype _holes = 0;
    qsizetype _count = 0;
};

} // namespace worksheet
