#pragma once

#include "worksheet/core/data/sparse_worksheet_data.h"

#include <QPainter>
#include <QPen>
#include <functional>

namespace worksheet {

// Walks the cells of a rectangle in three passes (thin, thick, double) and
// draws each edge once in the stronger of its two touching sides.
class CellBorderRenderer {
public:
    using CellRect = std::function<QRectF(CellCoordinate)>;

    static void renderBorders(QPainter &painter, QPen &pen, const SparseWorksheetData &data, int firstRow, int lastRow,
                              int firstColumn, int lastColumn, int lastRowIndex, int lastColumnIndex,
                              const MergedCellRegistry *mergedCells, double widthScale, const CellRect &cellRect);

    // Pass of a drawn side: 2 for double lines, 1 for widths above 1, else 0.
    static int passOf(const BorderStyle &side);
};

} // namespace worksheet
