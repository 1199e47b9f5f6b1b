/*
 * Forwards to the controller's ensureCellVisible, adding the fixed top inset so that callers need
 * not pass it themselves.
 */
#include "features/form_data_entry/presentation/form_table_worksheet_scroll.h"

#include "worksheet_view/view/worksheet_controller.h"

void scrollWorksheetCellWithTopInset(worksheet::WorksheetController &controller, worksheet::CellCoordinate cell,
                                     QSizeF viewportSize)
{
    controller.ensureCellVisible(cell, viewportSize, kWorksheetScrollTopInset);
}
