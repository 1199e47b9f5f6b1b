/*
 * Keeps two views of the merged regions in step: a hash from each covered cell's key to its
 * region, and a list in registration order. merge(), unmerge() and clear() must update both; cell
 * look-ups use the hash and range queries the list.
 */
#include "worksheet/core/data/merged_cell_registry.h"

#include "core/utils/app_error.h"

namespace worksheet {

void MergedCellRegistry::merge(const CellRange &range)
{
    if (range.cellCount() < 2)
        throw AppError(QStringLiteral("Merge range must contain at least 2 cells: ") + range.toString(),
                       AppError::Kind::InvalidArgument);
    // All cells are checked before the first insert, so a conflict throws with both views
    // untouched.
    for (CellCoordinate cell : range.cells()) {
        const auto it = _byCell.constFind(cell.key());
        if (it != _byCell.cend())
            throw AppError(QStringLiteral("Cannot merge %1: cell %2 is already in merge region %3")
                               .arg(range.toString(), cell.toString(), it->toString()),
                           AppError::Kind::InvalidArgument);
    }
    const MergeRegion region{range};
    for (CellCoordinate cell : range.cells())
        _byCell.insert(cell.key(), region);
    _regions.append(region);
}

void MergedCellRegistry::unmerge(CellCoordinate cell)
{
    const auto it = _byCell.constFind(cell.key());
    if (it == _byCell.cend())
        return;
    // A copy, because the loop below erases the very entry the iterator points to.
    const MergeRegion region = *it;
    for (CellCoordinate covered : region.range.cells())
        _byCell.remove(covered.key());
    _regions.removeOne(region);
}

std::optional<MergeRegion> MergedCellRegistry::getRegion(CellCoordinate cell) const
{
    const auto it = _byCell.constFind(cell.key());
    if (it == _byCell.cend())
        return std::nullopt;
    return *it;
}

const MergeRegion *MergedCellRegistry::findRegion(CellCoordinate cell) const
{
    const auto it = _byCell.constFind(cell.key());
    // The pointer leads into the hash, so use it before the next merge(), unmerge() or clear().
    return it == _byCell.cend() ? nullptr : &*it;
}

CellCoordinate MergedCellRegistry::resolveAnchor(CellCoordinate cell) const
{
    const auto it = _byCell.constFind(cell.key());
    // An unmerged cell is its own anchor; with B2:C3 merged, C3 gives B2.
    return it == _byCell.cend() ? cell : it->anchor();
}

QList<MergeRegion> MergedCellRegistry::regionsInRange(const CellRange &range) const
{
    QList<MergeRegion> found;
    // Walking the list yields each region once, however many of its cells lie in the range.
    for (const MergeRegion &region : _regions)
        if (region.range.intersects(range))
            found.append(region);
    return found;
}

void MergedCellRegistry::clear()
{
    _byCell.clear();
    _regions.clear();
}

} // namespace worksheet
