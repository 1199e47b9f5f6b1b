/*
 * Tracks a selection as two cells, anchor and focus, and derives the selected range from them on
 * request. Single-cell selections and plain moves set both to the same cell, while extending moves
 * the focus alone. Merged regions affect where plain moves land and how far the derived range
 * reaches.
 */
#include "worksheet_view/interaction/selection_controller.h"

#include <algorithm>

namespace worksheet {

void SelectionController::selectCell(CellCoordinate cell)
{
    const CellCoordinate anchor = resolve(cell);
    _anchor = anchor;
    _focus = anchor;
    emit changed();
}

void SelectionController::selectRange(const CellRange &range)
{
    _anchor = CellCoordinate(range.startRow, range.startColumn);
    _focus = CellCoordinate(range.endRow, range.endColumn);
    emit changed();
}

// The focus is stored as given, even inside a merged region; selectedRange does the widening.
void SelectionController::extendSelection(CellCoordinate cell)
{
    if (!_anchor)
        return;
    _focus = cell;
    emit changed();
}

void SelectionController::moveFocus(int rowDelta, int columnDelta, bool extend, int rowCount, int columnCount)
{
    if (!_focus)
        return;
    // The inner max keeps the bounds in order for an empty grid, where every position becomes 0.
    auto clampRow = [&](int row) { return std::clamp(row, 0, std::max(0, rowCount - 1)); };
    auto clampColumn = [&](int column) { return std::clamp(column, 0, std::max(0, columnCount - 1)); };
    const int stepRow = clampRow(_focus->row + rowDelta);
    const int stepColumn = clampColumn(_focus->column + columnDelta);
    CellCoordinate target(stepRow, stepColumn);
    if (!extend && _mergedCells) {
        if (const MergeRegion *region = _mergedCells->findRegion(*_focus)) {
            // A plain move leaves from the region's far edge, not from the focus. With a region
            // over rows 2-4 and the focus on row 2, one step down lands on row 5 and one step up
            // on row 1.
            const int row = rowDelta > 0 ? clampRow(region->range.endRow + rowDelta)
                            : rowDelta < 0 ? clampRow(region->range.startRow + rowDelta)
                                           : stepRow;
            const int column = columnDelta > 0 ? clampColumn(region->range.endColumn + columnDelta)
                               : columnDelta < 0 ? clampColumn(region->range.startColumn + columnDelta)
                                                 : stepColumn;
            target = CellCoordinate(row, column);
        }
        // The cell reached may lie in another region, so it is resolved to that region's anchor.
        target = resolve(target);
    }
    if (!extend)
        _anchor = target;
    _focus = target;
    emit changed();
}

void SelectionController::selectRow(int row, int columnCount)
{
    _anchor = CellCoordinate(row, 0);
    _focus = CellCoordinate(row, columnCount - 1);
    emit changed();
}

void SelectionController::selectColumn(int column, int rowCount)
{
    _anchor = CellCoordinate(0, column);
    _focus = CellCoordinate(rowCount - 1, column);
    emit changed();
}

void SelectionController::clampToGrid(int rowCount, int columnCount)
{
    if (!_anchor || !_focus)
        return;
    // A grid without cells has no valid position, and the clamp below needs an upper bound of at
    // least 0.
    if (rowCount < 1 || columnCount < 1) {
        clear();
        return;
    }
    auto clamp = [&](CellCoordinate c) {
        return CellCoordinate(std::clamp(c.row, 0, rowCount - 1), std::clamp(c.column, 0, columnCount - 1));
    };
    const CellCoordinate anchor = clamp(*_anchor);
    const CellCoordinate focus = clamp(*_focus);
    // Listeners are not called when both cells already fit.
    if (anchor == *_anchor && focus == *_focus)
        return;
    _anchor = anchor;
    _focus = focus;
    emit changed();
}

void SelectionController::clear()
{
    if (!_anchor && !_focus)
        return;
    _anchor.reset();
    _focus.reset();
    emit changed();
}

std::optional<CellRange> SelectionController::selectedRange() const
{
    if (!_anchor || !_focus)
        return std::nullopt;
    CellRange range = CellRange::fromCoordinates(*_anchor, *_focus);
    if (!_mergedCells || _mergedCells->regionCount() == 0)
        return range;
    // Widening over one region can bring the range into contact with another, so passes repeat
    // until one adds nothing. Row 0, columns 0-1 meets a region on rows 0-1, columns 1-2 and grows
    // to rows 0-1, columns 0-2; that now meets a region on rows 1-2, column 0, giving rows 0-2.
    for (bool grew = true; grew;) {
        grew = false;
        for (const MergeRegion &region : _mergedCells->regionsInRange(range)) {
            const CellRange united = range.united(region.range);
            if (!(united == range)) {
                range = united;
                grew = true;
            }
        }
    }
    return range;
}

} // namespace worksheet
