#pragma once

#include "worksheet/core/models/cell_range.h"

namespace worksheet {

// One merged block of at least two cells; its anchor (top-left) holds the
// value.
struct MergeRegion {
    CellRange range;

    CellCoordinate anchor() const { return range.topLeft(); }
    bool operator==(const MergeRegion &other) const = default;
    QString toString() const { return QStringLiteral("MergeRegion(") + range.toString() + u')'; }
};

inline size_t qHash(const MergeRegion &region, size_t seed = 0) noexcept { return qHash(region.range, seed); }

} // namespace worksheet
