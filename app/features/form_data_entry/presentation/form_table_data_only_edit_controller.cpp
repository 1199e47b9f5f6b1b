/*
 * Puts two checks in front of the base class's startEdit; an edit that either one refuses never
 * reaches it.
 */
#include "features/form_data_entry/presentation/form_table_data_only_edit_controller.h"

FormTableDataOnlyEditController::FormTableDataOnlyEditController(CellTest isDataCell, DoubleTapTest interceptsDoubleTap,
                                                                 QObject *parent)
    : worksheet::EditController(parent), _isDataCell(std::move(isDataCell)),
      _interceptsDoubleTap(std::move(interceptsDoubleTap))
{
}

bool FormTableDataOnlyEditController::startEdit(worksheet::CellCoordinate cell,
                                                const std::optional<worksheet::CellValue> &currentValue,
                                                const std::optional<QString> &initialText,
                                                const std::optional<QPointF> &tapPosition,
                                                worksheet::EditTrigger trigger)
{
    // Without a cell test nothing can be edited, whereas a missing double-tap test below blocks
    // nothing.
    if (!_isDataCell || !_isDataCell(cell))
        return false;
    // Asked only for data cells, with the trigger passed along, so the test can refuse a double
    // tap and still let other ways of editing through.
    if (_interceptsDoubleTap && _interceptsDoubleTap(cell, trigger))
        return false;
    return worksheet::EditController::startEdit(cell, currentValue, initialText, tapPosition, trigger);
}
