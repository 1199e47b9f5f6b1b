#pragma once

#include "worksheet/core/data/merge_region.h"

#include <QHash>
#include <QList>
#include <optional>

namespace worksheet {

// The merged regions of one grid. Every covered cell (anchor included) maps
// to its region, so the region of a cell is one look-up; the anchors keep
// the order of registration. Regions never overlap.
class MergedCellRegistry {
public:
    // Throws AppError (invalid argument) for fewer than two cells or a cell
    // that is already merged; nothing changes then.
    void merge(const CellRange &range);
    void unmerge(CellCoordinate cell);
    std::optional<MergeRegion> getRegion(CellCoordinate cell) const;
    const MergeRegion *findRegion(CellCoordinate cell) const;
    bool isMerged(CellCoordinate cell) const { return _byCell.contains(cell.key()); }
    CellCoordinate resolveAnchor(CellCoordinate cell) const;
    // Regions sharing at least one cell with the range, in registration order.
    QList<MergeRegion> regionsInRange(const CellRange &range) const;
    qsizetype regionCount() const { return _regions.size(); }
    const QList<MergeRegion> &regions() const { return _regions; }
    void clear();

    // Number of covered-cell entries (every cell of every region).
    qsizetype coveredCellCount() const { return _byCell.size(); }

private:
    QHash<quint64, MergeRegion> _byCell;
    QList<MergeRegion> _regions;
};

} // namespace worksheet
