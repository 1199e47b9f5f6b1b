/*
 * Copies the values, formats, rich text, styles and merges of a rectangle into flat lists and
 * writes them back. Capture picks the cheaper way for each part and numbers the styles through a
 * palette. Restore clears the rectangle before writing, because a snapshot lists only occupied
 * cells and says nothing of those that were empty.
 */
#include "worksheet_view/interaction/undo_snapshot.h"

#include <algorithm>

namespace worksheet {

// Scans each list from end to end, so one lookup costs as much as the snapshot is long.
std::optional<Cell> CellSnapshot::cellAt(CellCoordinate cell) const
{
    Cell found;
    for (const auto &[at, value] : values)
        if (at == cell)
            found.value = value;
    for (const auto &[at, index] : styles)
        if (at == cell)
            found.style = palette[index];
    for (const auto &[at, format] : formats)
        if (at == cell)
            found.format = format;
    for (const auto &[at, runs] : richText)
        if (at == cell)
            found.richText = runs;
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

namespace {

// Copies one part of the range's cells: cell by cell when the range is
// small beside the part's map, else by one pass over the map, so the cost
// is the smaller of the two.
template <typename V, typename Find, typename InRange>
void capturePart(std::vector<std::pair<CellCoordinate, V>> &into, const CellRange &range, qsizetype stored, const Find &find,
                 const InRange &inRange)
{
    if (stored == 0)
        return;
    // With 5000 stored values, a range of 10 by 10 makes 100 lookups, while one of 100 by 100
    // takes the single pass over the map.
    if (range.cellCount() <= qint64(stored)) {
        for (int row = range.startRow; row <= range.endRow; ++row)
            for (int column = range.startColumn; column <= range.endColumn; ++column)
                if (const V *v = find(CellCoordinate(row, column)))
                    into.emplace_back(CellCoordinate(row, column), *v);
        return;
    }
    // Replaces the list rather than adding to it, so it has to come in empty, as it does from
    // capture.
    into = inRange(range);
}

} // namespace

UndoSnapshot::Capture UndoSnapshot::capture(const SparseWorksheetData &data, const CellRange &range)
{
    Capture capture;
    CellSnapshot &cells = capture.cells;
    capturePart(
        cells.values, range, data.valueCount(), [&](CellCoordinate c) { return data.valueAt(c); },
        [&](const CellRange &r) { return data.getCellsInRange(r); });
    capturePart(
        cells.formats, range, data.formatCount(), [&](CellCoordinate c) { return data.formatAt(c); },
        [&](const CellRange &r) { return data.getFormatsInRange(r); });
    capturePart(
        cells.richText, range, data.richTextCount(), [&](CellCoordinate c) { return data.richTextAt(c); },
        [&](const CellRange &r) { return data.getRichTextInRange(r); });
    // Styles by the store's numbers: a block of one style copies it once.
    QHash<quint32, quint32> paletteIndex;
    quint32 lastStoreId = CellStyleMap::kNone;
    quint32 lastIndex = 0;
    data.styles().forEachIdIn(range, [&](CellCoordinate cell, quint32 id) {
        // A run of cells with the same id skips the hash. Ids 7, 7, 9, 7 give the indices 0, 0, 1,
        // 0 with three lookups and two palette entries.
        if (id != lastStoreId) {
            const auto known = paletteIndex.constFind(id);
            if (known != paletteIndex.cend()) {
                lastIndex = *known;
            } else {
                // Taken before the push, the size is the position the new style will have.
                lastIndex = quint32(cells.palette.size());
                paletteIndex.insert(id, lastIndex);
                // The palette holds the style itself, not the store's id, so the snapshot stays
                // valid if the store numbers its styles differently later.
                cells.palette.push_back(data.styles().styleOf(id));
            }
            lastStoreId = id;
        }
        cells.styles.emplace_back(cell, lastIndex);
    });
    for (const MergeRegion &region : data.mergedCells().regionsInRange(range))
        capture.merges.append(region.range);
    return capture;
}

void UndoSnapshot::restore(SparseWorksheetData &data, const CellRange &range, const CellSnapshot &cells, const QList<CellRange> &merges)
{
    data.clearRange(range);
    data.unmergeCellsInRange(range);
    // For an empty snapshot the clearing above has already done the work on the cells.
    if (!cells.isEmpty()) {
        data.batchUpdate([&](WorksheetDataBatch &batch) {
            for (const auto &[cell, value] : cells.values)
                batch.setCell(cell, value);
            for (const auto &[cell, index] : cells.styles)
                batch.setStyle(cell, cells.palette[index]);
            for (const auto &[cell, format] : cells.formats)
                batch.setFormat(cell, format);
            for (const auto &[cell, runs] : cells.richText)
                batch.setRichText(cell, runs);
        });
    }
    // Merges come last, once the old regions of the rectangle are gone and the cells are written.
    for (const CellRange &merge : merges)
        data.mergeCells(merge);
}

} // namespace worksheet
