#pragma once

#include "worksheet/core/models/cell_coordinate.h"

#include <QSizeF>

namespace worksheet {
class WorksheetController;
}

// Brings a cell of the table's grid into view for the reader of a control
// violation: its row comes to rest a little below the frozen header rows,
// also when it is already visible, so that the rows above it stay in
// sight; a row too tall for that shows its bottom at the bottom edge. The
// column is scrolled only as far as it must be. Both scrolls are animated;
// nothing happens before a view shows the grid.
void scrollWorksheetCellWithTopInset(worksheet::WorksheetController &controller, worksheet::CellCoordinate cell,
                                     QSizeF viewportSize);

// Logical pixels between the frozen rows and the row scrolled to.
inline constexpr double kWorksheetScrollTopInset = 56;
