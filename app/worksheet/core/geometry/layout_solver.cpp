/*
 * Combines a row list, a column list and the merged regions into rectangles and visible index
 * ranges. Cell bounds look for a region first and fall back to the single spans. Visible-range
 * queries keep one remembered answer per axis, which the size setters drop, so a size change has
 * to go through them.
 */
#include "worksheet/core/geometry/layout_solver.h"

namespace worksheet {

LayoutSolver::LayoutSolver(SpanList rows, SpanList columns, const MergedCellRegistry *mergedCells)
    : _rows(std::move(rows)), _columns(std::move(columns)), _mergedCells(mergedCells)
{
}

QRectF LayoutSolver::getCellBounds(CellCoordinate cell) const
{
    if (_mergedCells) {
        if (const MergeRegion *region = _mergedCells->findRegion(cell))
            return getRangeBounds(region->range);
    }
    const double left = getColumnLeft(cell.column);
    const double top = getRowTop(cell.row);
    return QRectF(left, top, getColumnWidth(cell.column), getRowHeight(cell.row));
}

QRectF LayoutSolver::getRangeBounds(const CellRange &range) const
{
    const double left = _columns.positionAt(range.startColumn);
    const double top = _rows.positionAt(range.startRow);
    // Range ends are inclusive, so the far edge is the start of the next span; positionAt accepts
    // the count itself, which makes this work for the last column and row too.
    const double right = _columns.positionAt(range.endColumn + 1);
    const double bottom = _rows.positionAt(range.endRow + 1);
    return QRectF(left, top, right - left, bottom - top);
}

SpanRange LayoutSolver::visible(const SpanList &spans, Memo &memo, double offset, double extent)
{
    if (memo.range && memo.offset == offset && memo.extent == extent)
        return *memo.range;
    const SpanRange range = spans.getRange(offset, offset + extent);
    memo.offset = offset;
    memo.extent = extent;
    memo.range = range;
    return range;
}

SpanRange LayoutSolver::getVisibleRows(double offset, double extent) { return visible(_rows, _rowMemo, offset, extent); }

SpanRange LayoutSolver::getVisibleColumns(double offset, double extent)
{
    return visible(_columns, _columnMemo, offset, extent);
}

void LayoutSolver::setRowHeight(int row, double height)
{
    _rows.setSize(row, height);
    // A hit needs offset, extent and range to match, so the extent can stay behind. The other axis
    // keeps its answer.
    _rowMemo.offset.reset();
    _rowMemo.range.reset();
}

void LayoutSolver::setColumnWidth(int column, double width)
{
    _columns.setSize(column, width);
    _columnMemo.offset.reset();
    _columnMemo.range.reset();
}

} // namespace worksheet
