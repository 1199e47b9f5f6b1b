/*
 * Finds the editor's rectangle by starting from the cell's own bounds, or its merged region's, and
 * adding whole columns to the right or whole rows below until the text fits. Both methods first
 * work out the size needed, then grow until it is reached, the last allowed index is passed or a
 * merged cell is in the way. The left and top edges stay put. An axis that did not grow reports
 * the cell's own index, even inside a merged region.
 */
#include "worksheet/core/geometry/editing_bounds_calculator.h"

#include <algorithm>

namespace worksheet {

namespace {

constexpr double kInset = 4;

// Without a registry nothing counts as merged.
bool coveredByMerge(const MergedCellRegistry *mergedCells, CellCoordinate cell)
{
    return mergedCells && mergedCells->isMerged(cell);
}

const MergeRegion *regionOf(const MergedCellRegistry *mergedCells, CellCoordinate cell)
{
    return mergedCells ? mergedCells->findRegion(cell) : nullptr;
}

} // namespace

ExpandedEditingBounds EditingBoundsCalculator::computeHorizontal(CellCoordinate cell, const LayoutSolver &layout, int lastColumn,
                                                                 const MergedCellRegistry *mergedCells, const QString &text,
                                                                 const TextRunStyle &style) const
{
    QRectF bounds = layout.getCellBounds(cell);
    if (text.isEmpty())
        return ExpandedEditingBounds{bounds, cell.column, cell.row};
    const MergeRegion *region = regionOf(mergedCells, cell);
    // Growth starts behind the region's last column, as its width is already part of the bounds.
    int covered = region ? region->range.endColumn : cell.column;
    double width = bounds.width();
    // A text 150 wide needs 158: from a column of 100, one neighbour of 40 gives 140, which is too
    // little, and a second gives 180.
    const double needed = _measurer.singleLineWidth(text, style) + 2 * kInset;
    bool grew = false;
    while (width < needed && covered < lastColumn) {
        const int next = covered + 1;
        // Growth ends here even if the text still does not fit, so the editor does not cover part
        // of another region.
        if (coveredByMerge(mergedCells, CellCoordinate(cell.row, next)))
            break;
        width += layout.getColumnWidth(next);
        covered = next;
        grew = true;
    }
    if (grew)
        bounds.setWidth(width);
    return ExpandedEditingBounds{bounds, grew ? covered : cell.column, cell.row};
}

ExpandedEditingBounds EditingBoundsCalculator::computeVertical(CellCoordinate cell, const LayoutSolver &layout, int lastRow,
                                                               const MergedCellRegistry *mergedCells, const QString &input,
                                                               const TextRunStyle &style, double indent,
                                                               std::optional<double> topInset) const
{
    QRectF bounds = layout.getCellBounds(cell);
    if (input.isEmpty())
        return ExpandedEditingBounds{bounds, cell.column, cell.row};
    QString text = input;
    // An empty last line after a line break still takes a line.
    if (text.endsWith(u'\n'))
        text += QChar(0x200B);
    // The indent narrows the left side only and counts as 0 when negative: a width of 100 with
    // indent 10 leaves 82. The outer limit keeps very narrow cells from giving a negative wrap
    // width.
    const double wrapWidth = std::max(0.0, bounds.width() - (kInset + std::max(0.0, indent)) - kInset);
    const double textHeight = _measurer.wrappedHeight(text, style, wrapWidth);
    const double needed = topInset.value_or(kInset) + textHeight + kInset;
    const MergeRegion *region = regionOf(mergedCells, cell);
    int covered = region ? region->range.endRow : cell.row;
    double height = bounds.height();
    bool grew = false;
    while (height < needed && covered < lastRow) {
        const int next = covered + 1;
        if (coveredByMerge(mergedCells, CellCoordinate(next, cell.column)))
            break;
        height += layout.getRowHeight(next);
        covered = next;
        grew = true;
    }
    if (grew)
        bounds.setHeight(height);
    return ExpandedEditingBounds{bounds, cell.column, grew ? covered : cell.row};
}

} // namespace worksheet
