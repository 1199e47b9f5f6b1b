#include "worksheet_view/interaction/undo_snapshot.h"

#include <algorithm>

namespace worksheet {

UndoSnapshot::Capture UndoSnapshot::capture(const SparseWorksheetData &data, const CellRange &range)
{
    Capture capture;
    // A block that is small beside the store is read cell by cell; reading
    // each part's whole map, as below, would cost the size of the store.
    if (range.cellCount() <= std::max<qint64>(data.valueCount(), 1) * 4) {
        capture.cells.reserve(qsizetype(range.cellCount()));
        for (int row = range.startRow; row <= range.endRow; ++row)
            for (int column = range.startColumn; column <= range.endColumn; ++column)
                if (std::optional<Cell> cell = data.cellAt(CellCoordinate(row, column)))
                    capture.cells.insert(CellCoordinate(row, column), std::move(*cell));
        for (const MergeRegion &region : data.mergedCells().regionsInRange(range))
            capture.merges.append(region.range);
        return capture;
    }
    for (const auto &[cell, value] : data.getCellsInRange(range))
        capture.cells[cell].value = value;
    for (const auto &[cell, style] : data.getStylesInRange(range))
        capture.cells[cell].style = style;
    for (const auto &[cell, format] : data.getFormatsInRange(range))
        capture.cells[cell].format = format;
    for (const auto &[cell, runs] : data.getRichTextInRange(range))
        capture.cells[cell].richText = runs;
    for (const MergeRegion &region : data.mergedCells().regionsInRange(range))
        capture.merges.append(region.range);
    return capture;
}

void UndoSnapshot::restore(SparseWorksheetData &data, const CellRange &range, const CellSnapshot &cells, const QList<CellRange> &merges)
{
    data.clearRange(range);
    data.unmergeCellsInRange(range);
    if (!cells.isEmpty()) {
        data.batchUpdate([&](WorksheetDataBatch &batch) {
            for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
                const Cell &cell = it.value();
                if (cell.value)
                    batch.setCell(it.key(), cell.value);
                if (cell.style)
                    batch.setStyle(it.key(), *cell.style);
                if (cell.format)
                    batch.setFormat(it.key(), cell.format);
                if (cell.richText)
                    batch.setRichText(it.key(), cell.richText);
            }
        });
    }
    for (const CellRange &merge : merges)
        data.mergeCells(merge);
}

} // namespace worksheet
