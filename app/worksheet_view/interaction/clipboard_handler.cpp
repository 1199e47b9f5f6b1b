/*
 * Moves cell blocks between the sheet and the system clipboard as text. Copy and cut both
 * serialize the selected range; cut also returns that range, and handing it to a later paste turns
 * the paste into a move. Paste deserializes the text, fits the block to the sheet, and wraps all
 * changes in one closure that runs either through the undo recorder or directly.
 */
#include "worksheet_view/interaction/clipboard_handler.h"

#include <QClipboard>
#include <QGuiApplication>

namespace worksheet {

void ClipboardHandler::copy() const
{
    const std::optional<CellRange> range = _selection->selectedRange();
    if (!range)
        return;
    QGuiApplication::clipboard()->setText(_serializer.serialize(*range, *_data));
}

// Leaves the cells as they are: the source is emptied only when the returned range is passed to
// paste.
std::optional<CellRange> ClipboardHandler::cut() const
{
    const std::optional<CellRange> range = _selection->selectedRange();
    if (!range)
        return std::nullopt;
    QGuiApplication::clipboard()->setText(_serializer.serialize(*range, *_data));
    return range;
}

std::optional<CellRange> ClipboardHandler::paste(const std::optional<CellRange> &cutRange, const RecordUndo &recordUndo) const
{
    if (!_selection->selectedRange())
        return std::nullopt;
    return pasteText(QGuiApplication::clipboard()->text(), cutRange, recordUndo);
}

std::optional<CellRange> ClipboardHandler::pasteText(const QString &text, const std::optional<CellRange> &cutRange,
                                                     const RecordUndo &recordUndo) const
{
    const std::optional<CellRange> selected = _selection->selectedRange();
    if (!selected || text.isEmpty())
        return std::nullopt;
    const QList<TsvClipboardSerializer::Row> rows = _serializer.deserialize(text);
    if (rows.isEmpty())
        return std::nullopt;
    // Rows may differ in length, so the widest one sets the width of the target.
    qsizetype width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.size());
    const int lastRow = _data->rowCount() - 1;
    const int lastColumn = _data->columnCount() - 1;
    // Only the top-left corner of the selection matters; the size of the block comes from the
    // text. The target is cut off at the last row and column of the sheet.
    const int startRow = selected->startRow;
    const int startColumn = selected->startColumn;
    const CellRange target(startRow, startColumn, std::min<qint64>(lastRow, startRow + rows.size() - 1),
                           std::min<qint64>(lastColumn, startColumn + width - 1));
    // A move also changes the source cells, so the recorded range has to take them in.
    const CellRange undoRange = cutRange ? target.united(*cutRange) : target;
    // Captures the locals by reference, so it must not be run after this method has returned.
    auto write = [&]() {
        if (cutRange) {
            // A move: the cut cells the block does not cover are emptied; where
            // the block overlaps its source the pasted values stand.
            const CellRange &c = *cutRange;
            QList<CellRange> outside;
            if (!c.intersects(target)) {
                outside.append(c);
            } else {
                // Up to four strips that do not overlap: above and below at full width, left and
                // right only for the shared rows. Cutting rows 2-5, columns 1-3 and pasting onto
                // rows 4-7, columns 2-4 clears rows 2-3 in columns 1-3 and rows 4-5 in column 1.
                if (c.startRow < target.startRow)
                    outside.append(CellRange(c.startRow, c.startColumn, target.startRow - 1, c.endColumn));
                if (c.endRow > target.endRow)
                    outside.append(CellRange(target.endRow + 1, c.startColumn, c.endRow, c.endColumn));
                const int top = std::max(c.startRow, target.startRow);
                const int bottom = std::min(c.endRow, target.endRow);
                if (c.startColumn < target.startColumn)
                    outside.append(CellRange(top, c.startColumn, bottom, target.startColumn - 1));
                if (c.endColumn > target.endColumn)
                    outside.append(CellRange(top, target.endColumn + 1, bottom, c.endColumn));
            }
            for (const CellRange &part : outside)
                _data->clearRange(part);
        }
        _data->batchUpdate([&](WorksheetDataBatch &batch) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const int row = startRow + int(i);
                if (row > lastRow)
                    break;
                // A row shorter than the widest one writes only its own cells; the rest of the
                // target in that row is not touched.
                for (qsizetype j = 0; j < rows[i].size(); ++j) {
                    const int column = startColumn + int(j);
                    if (column > lastColumn)
                        break;
                    batch.setCell(CellCoordinate(row, column), rows[i][j]);
                }
            }
        });
        _selection->selectRange(target);
    };
    // With a recorder, running the write is left to it; without one, the paste happens at once and
    // is not recorded.
    if (recordUndo)
        recordUndo(QStringLiteral("Paste"), undoRange, write);
    else
        write();
    return target;
}

} // namespace worksheet
