/*
 * Stores cell styles in three layers that must agree: a pool of distinct styles, per-cell entries
 * holding pool numbers, and filled blocks holding one number each. Writes turn a style into its
 * number through intern(), and reads look at the cell's entry first and then at the blocks. fill()
 * and removeIn() cut older blocks apart so that no two overlap, which the single look-up in
 * blockIdAt() relies on.
 */
#include "worksheet/core/data/cell_style_map.h"

#include <algorithm>

namespace worksheet {

namespace {

std::optional<CellRange> overlap(const CellRange &a, const CellRange &b)
{
    if (!a.intersects(b))
        return std::nullopt;
    return CellRange(std::max(a.startRow, b.startRow), std::max(a.startColumn, b.startColumn), std::min(a.endRow, b.endRow),
                     std::min(a.endColumn, b.endColumn));
}

} // namespace

// Slot 0 is a placeholder, so the first real style gets number 1 and kNone never names a style.
CellStyleMap::CellStyleMap() { _pool.emplace_back(); }

quint32 CellStyleMap::intern(const CellStyle &style)
{
    // Writes come in runs of one style; the run costs one comparison a cell.
    if (_lastId != kNone && _pool[_lastId] == style)
        return _lastId;
    const auto it = _ids.constFind(style);
    if (it != _ids.cend())
        return _lastId = *it;
    // The number is the style's index in the pool, so it holds only while the pool just grows.
    const quint32 id = quint32(_pool.size());
    _pool.push_back(style);
    _ids.insert(style, id);
    return _lastId = id;
}

quint32 CellStyleMap::blockIdAt(CellCoordinate cell) const
{
    for (const Block &block : _blocks)
        if (block.range.contains(cell))
            return block.id;
    return kNone;
}

quint32 CellStyleMap::idAt(CellCoordinate cell) const
{
    // An entry of kNone is returned as it is: it hides the block beneath.
    if (const quint32 *own = _cells.find(cell))
        return *own;
    return _blocks.empty() ? kNone : blockIdAt(cell);
}

void CellStyleMap::set(CellCoordinate cell, const CellStyle &style) { _cells.set(cell, intern(style)); }

void CellStyleMap::fill(const CellRange &range, const CellStyle &style)
{
    // Without this, an older entry in the range would still win over the new block, and an older
    // block could overlap it.
    removeIn(range);
    _blocks.push_back(Block{range, intern(style)});
}

bool CellStyleMap::remove(CellCoordinate cell)
{
    const quint32 *own = _cells.find(cell);
    const quint32 under = _blocks.empty() ? kNone : blockIdAt(cell);
    const bool had = own ? *own != kNone : under != kNone;
    // Dropping the entry alone would let the block's style show through, so a kNone entry covers
    // it instead.
    if (under != kNone)
        _cells.set(cell, kNone);
    else if (own)
        _cells.remove(cell);
    return had;
}

std::optional<CellRange> CellStyleMap::removeIn(const CellRange &range)
{
    std::optional<CellRange> touched;
    const auto touch = [&](const CellRange &part) { touched = touched ? touched->united(part) : part; };
    // Cells are gathered first so that the map does not change while forEach walks it.
    std::vector<CellCoordinate> own;
    _cells.forEach([&](CellCoordinate cell, quint32 id) {
        if (range.contains(cell)) {
            own.push_back(cell);
            if (id != kNone)
                touch(CellRange::single(cell));
        }
    });
    for (CellCoordinate cell : own)
        _cells.remove(cell);
    // Each block loses the range: what is left of it is up to four blocks
    // (above, below, and left and right of the range beside it).
    std::vector<Block> kept;
    kept.reserve(_blocks.size());
    for (const Block &block : _blocks) {
        const std::optional<CellRange> cut = overlap(block.range, range);
        if (!cut) {
            kept.push_back(block);
            continue;
        }
        touch(*cut);
        const CellRange &b = block.range;
        // Rows above and below keep the block's full width; the side pieces span only the cut
        // rows, so no cell lands in two pieces. Cutting rows 3-5, columns 4-6 from a block of rows
        // and columns 0-9 leaves rows 0-2, rows 6-9, and in rows 3-5 the columns 0-3 and 7-9.
        if (b.startRow < cut->startRow)
            kept.push_back(Block{CellRange(b.startRow, b.startColumn, cut->startRow - 1, b.endColumn), block.id});
        if (b.endRow > cut->endRow)
            kept.push_back(Block{CellRange(cut->endRow + 1, b.startColumn, b.endRow, b.endColumn), block.id});
        if (b.startColumn < cut->startColumn)
            kept.push_back(Block{CellRange(cut->startRow, b.startColumn, cut->endRow, cut->startColumn - 1), block.id});
        if (b.endColumn > cut->endColumn)
            kept.push_back(Block{CellRange(cut->startRow, cut->endColumn + 1, cut->endRow, b.endColumn), block.id});
    }
    _blocks = std::move(kept);
    return touched;
}

void CellStyleMap::clear()
{
    _cells.clear();
    _blocks.clear();
    // Keeps the placeholder. _lastId must be reset too, or intern() would index a slot that is
    // gone.
    _pool.resize(1);
    _ids.clear();
    _lastId = kNone;
}

std::vector<std::pair<CellCoordinate, CellStyle>> CellStyleMap::entriesIn(const CellRange &range) const
{
    std::vector<std::pair<CellCoordinate, CellStyle>> entries;
    forEachIdIn(range, [&](CellCoordinate cell, quint32 id) { entries.emplace_back(cell, _pool[id]); });
    return entries;
}

} // namespace worksheet
