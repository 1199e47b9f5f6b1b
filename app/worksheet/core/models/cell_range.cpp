/*
 * Builds new rectangles by taking the smaller of the starting bounds and the larger of the ending
 * ones; the range a method is called on stays unchanged.
 */
#include "worksheet/core/models/cell_range.h"

#include <algorithm>

namespace worksheet {

CellRange CellRange::fromCoordinates(CellCoordinate a, CellCoordinate b)
{
    return CellRange(std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row), std::max(a.column, b.column));
}

CellRange CellRange::expand(CellCoordinate cell) const
{
    if (contains(cell))
        return *this;
    return CellRange(std::min(startRow, cell.row), std::min(startColumn, cell.column), std::max(endRow, cell.row),
                     std::max(endColumn, cell.column));
}

// Gives the smallest rectangle around both, including cells that belong to neither: A1 united with
// C3 gives A1:C3, nine cells.
CellRange CellRange::united(const CellRange &other) const
{
    return CellRange(std::min(startRow, other.startRow), std::min(startColumn, other.startColumn),
                     std::max(endRow, other.endRow), std::max(endColumn, other.endColumn));
}

// An omitted bound keeps its present value, so a new startRow alone can end up past endRow.
CellRange CellRange::copyWith(std::optional<int> startRow_, std::optional<int> startColumn_, std::optional<int> endRow_,
                              std::optional<int> endColumn_) const
{
    return CellRange(startRow_.value_or(startRow), startColumn_.value_or(startColumn), endRow_.value_or(endRow),
                     endColumn_.value_or(endColumn));
}

QString CellRange::toString() const
{
    return QStringLiteral("CellRange(") + topLeft().toNotation() + u':' + bottomRight().toNotation() + u')';
}

} // namespace worksheet
