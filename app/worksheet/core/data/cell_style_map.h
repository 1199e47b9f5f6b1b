#pragma once

#include "worksheet/core/data/cell_map.h"
#include "worksheet/core/models/cell_style.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace worksheet {

// The styles of a grid's cells. A grid mostly shows a few styles over large
// areas, so each distinct style is stored once and cells refer to it by
// number, and a whole rectangle can take one style without an entry per
// cell: a cell's style is its own entry if it has one, else that of the
// filled rectangle over it (filled rectangles never overlap). To a reader this is the same as a style set
// on each cell: filling a rectangle, setting or removing a cell's style and
// clearing a range answer exactly what the same per-cell writes would.
class CellStyleMap {
public:
    CellStyleMap();
    // See CellMap::useDenseIndex; call while empty.
    void useDenseIndex(int rows, int columns) { _cells.useDenseIndex(rows, columns); }

    const CellStyle *find(CellCoordinate cell) const
    {
        const quint32 id = idAt(cell);
        return id == kNone ? nullptr : &_pool[id];
    }
    bool contains(CellCoordinate cell) const { return idAt(cell) != kNone; }

    void set(CellCoordinate cell, const CellStyle &style);
    // Every cell of the range takes the style.
    void fill(const CellRange &range, const CellStyle &style);
    // False when the cell had no style.
    bool remove(CellCoordinate cell);
    // Removes the style of every cell of the range; answers the part of the
    // range that had styles, or none.
    std::optional<CellRange> removeIn(const CellRange &range);
    void clear();

    // The styled cells of the range with their styles, in no fixed order.
    std::vector<std::pair<CellCoordinate, CellStyle>> entriesIn(const CellRange &range) const;

    // The style's number (never 0) and back; numbers stay valid until
    // clear(). Lets a copy of many cells keep one copy of each style.
    quint32 idAt(CellCoordinate cell) const;
    // Visits the styled cells of the range with their numbers, in no fixed
    // order: cell by cell when the range is small beside the cells' own
    // entries, else over the entries and the filled rectangles.
    template <typename F>
    void forEachIdIn(const CellRange &range, F &&visit) const
    {
        if (range.cellCount() <= qint64(_cells.size()) + 1) {
            for (int row = range.startRow; row <= range.endRow; ++row)
                for (int column = range.startColumn; column <= range.endColumn; ++column)
                    if (const quint32 id = idAt(CellCoordinate(row, column)); id != kNone)
                        visit(CellCoordinate(row, column), id);
            return;
        }
        _cells.forEach([&](CellCoordinate cell, quint32 id) {
            if (id != kNone && range.contains(cell))
                visit(cell, id);
        });
        for (const Block &block : _blocks) {
            if (!block.range.intersects(range))
                continue;
            const int top = std::max(block.range.startRow, range.startRow), bottom = std::min(block.range.endRow, range.endRow);
            const int left = std::max(block.range.startColumn, range.startColumn), right = std::min(block.range.endColumn, range.endColumn);
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    if (!_cells.contains(CellCoordinate(row, column)))
                        visit(CellCoordinate(row, column), block.id);
        }
    }
    const CellStyle &styleOf(quint32 id) const { return _pool[id]; }
    static constexpr quint32 kNone = 0;

private:
    struct Block {
        CellRange range;
        quint32 id;
    };

    quint32 intern(const CellStyle &style);
    quint32 blockIdAt(CellCoordinate cell) const;

    // Entry kNone stands for "no style" over a cell a block covers.
    CellMap<quint32> _cells;
    std::vector<Block> _blocks;
    std::vector<CellStyle> _pool;
    QHash<CellStyle, quint32> _ids;
    quint32 _lastId = kNone;
};

} // namespace worksheet
