#include "features/form_data_entry/presentation/form_table_worksheet_scroll.h"

#include "worksheet_view/view/worksheet_controller.h"

using namespace worksheet;

void scrollWorksheetCellWithTopInset(WorksheetController &controller, CellCoordinate cell, QSizeF viewportSize)
{
    const LayoutSolver *layout = controller.layoutSolver();
    ScrollAxis *horizontal = controller.horizontalScrollController();
    ScrollAxis *vertical = controller.verticalScrollController();
    if (!layout || !horizontal->hasPosition() || !vertical->hasPosition())
        return;
    const double z = controller.zoom();
    const FreezeConfig &freeze = controller.freezeConfig();
    double frozenWidth = 0;
    for (int c = 0; c < freeze.frozenColumns; ++c)
        frozenWidth += layout->getColumnWidth(c) * z;
    double frozenHeight = 0;
    for (int r = 0; r < freeze.frozenRows; ++r)
        frozenHeight += layout->getRowHeight(r) * z;

    if (cell.column >= freeze.frozenColumns) {
        const double left = layout->getColumnLeft(cell.column) * z;
        const double right = left + layout->getColumnWidth(cell.column) * z;
        const double visibleWidth = viewportSize.width() - controller.rowHeaderWidth() * z - frozenWidth;
        const double x = controller.scrollX();
        if (left < x + frozenWidth)
            horizontal->animateTo(left - frozenWidth);
        else if (right > x + frozenWidth + visibleWidth)
            horizontal->animateTo(right - frozenWidth - visibleWidth);
    }
    if (cell.row >= freeze.frozenRows) {
        const double top = layout->getRowTop(cell.row) * z;
        const double bottom = top + layout->getRowHeight(cell.row) * z;
        const double visibleHeight = viewportSize.height() - controller.columnHeaderHeight() * z - frozenHeight;
        double target = top - frozenHeight - kWorksheetScrollTopInset;
        if (bottom > target + frozenHeight + visibleHeight)
            target = bottom - frozenHeight - visibleHeight;
        vertical->animateTo(target);
    }
}
