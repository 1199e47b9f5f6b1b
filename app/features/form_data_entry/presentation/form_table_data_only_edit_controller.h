/*
 * Declares an edit controller that asks its owner, through two callbacks, whether an edit may
 * start.
 */
#pragma once

#include "worksheet_view/interaction/edit_controller.h"

#include <functional>

// The fill screen's in-cell edit: only data cells open the editor; titles
// have their own dialog.
class FormTableDataOnlyEditController : public worksheet::EditController {
    Q_OBJECT
public:
    using CellTest = std::function<bool(worksheet::CellCoordinate)>;
    using DoubleTapTest = std::function<bool(worksheet::CellCoordinate, worksheet::EditTrigger)>;

    // Both tests are kept and asked again at every startEdit, so their answers may change during
    // the controller's life.
    FormTableDataOnlyEditController(CellTest isDataCell, DoubleTapTest interceptsDoubleTap, QObject *parent = nullptr);

    bool startEdit(worksheet::CellCoordinate cell, const std::optional<worksheet::CellValue> &currentValue,
                   const std::optional<QString> &initialText, const std::optional<QPointF> &tapPosition,
                   worksheet::EditTrigger trigger) override;

private:
    CellTest _isDataCell;
    // May be empty; then no edit is held back by its trigger.
    DoubleTapTest _interceptsDoubleTap;
};
