#pragma once

#include "worksheet/core/data/merged_cell_registry.h"
#include "worksheet/core/geometry/expanded_editing_bounds.h"
#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet/core/geometry/text_measurer.h"

#include <optional>

namespace worksheet {

// How far the in-cell editor grows over the next columns (one-line cells) or
// rows (wrapping cells) so that the typed text stays visible.
class EditingBoundsCalculator {
public:
    explicit EditingBoundsCalculator(const TextMeasurer &measurer) : _measurer(measurer) {}

    ExpandedEditingBounds computeHorizontal(CellCoordinate cell, const LayoutSolver &layout, int lastColumn,
                                            const MergedCellRegistry *mergedCells, const QString &text,
                                            const TextRunStyle &style) const;
    // topInset: where the vertical alignment puts the text (4 when absent).
    ExpandedEditingBounds computeVertical(CellCoordinate cell, const LayoutSolver &layout, int lastRow,
                                          const MergedCellRegistry *mergedCells, const QString &text,
                                          const TextRunStyle &style, double indent,
                                          std::optional<double> topInset = std::nullopt) const;

private:
    const TextMeasurer &_measurer;
};

} // namespace worksheet
