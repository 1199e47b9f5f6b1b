#pragma once

#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet_view/interaction/undo_entry.h"

namespace worksheet {

// Copies the cells and merged regions of a rectangle out of the store and
// writes such a copy back. The cost follows the occupied cells, not the area.
class UndoSnapshot {
public:
    struct Capture {
        CellSnapshot cells;
        QList<CellRange> merges;
    };

    static Capture capture(const SparseWorksheetData &data, const CellRange &range);
    static void restore(SparseWorksheetData &data, const CellRange &range, const CellSnapshot &cells, const QList<CellRange> &merges);
};

} // namespace worksheet
