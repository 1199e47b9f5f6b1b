#pragma once

#include "worksheet/core/data/worksheet_data.h"
#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet/core/geometry/spillover_extent.h"
#include "worksheet/core/models/cell_style.h"
#include "worksheet/core/models/cell_value.h"

namespace worksheet {

// How far a one-line text wider than its cell runs into empty neighbour
// cells, following its alignment, or whether it shows hash marks.
class SpilloverCalculator {
public:
    struct Input {
        int row = 0;
        int column = 0;
        CellTextAlignment alignment = CellTextAlignment::left; // the caller resolves the type's default
        CellValueType valueType = CellValueType::text;
        double cellWidth = 0; // the whole region's width for an anchor
        double indent = 0;
        double textWidth = 0;
        const WorksheetData *data = nullptr;
        const MergedCellRegistry *mergedCells = nullptr; // may be absent
        const LayoutSolver *layout = nullptr;
        int lastColumn = 0;
        bool showOverflowHashes = false;
    };

    static SpilloverExtent compute(const Input &input);
};

} // namespace worksheet
