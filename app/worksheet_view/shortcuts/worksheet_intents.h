/*
 * Defines the grid's commands as small value types and gathers them in the variant
 * WorksheetIntent, so one value can carry any of them from a key binding to the action that serves
 * it. The type alone names the command, and a struct has fields only where the command needs
 * parameters. Since each alternative has a defaulted equality, two WorksheetIntent values compare
 * equal when they hold the same kind and the same field values.
 */
#pragma once

#include "worksheet/core/models/cell_coordinate.h"
#include "worksheet/core/models/cell_style.h"

#include <QString>
#include <QVariant>
#include <variant>

namespace worksheet {

// The grid's commands. A key binding raises one; the view runs the action
// registered for its kind when that action is enabled.
struct MoveSelectionIntent {
    // Signed steps: both default to zero, so a binding sets just the axis it moves along, for
    // example {0, -1} for one column back.
    int rowDelta = 0;
    int columnDelta = 0;
    bool extend = false;
    bool operator==(const MoveSelectionIntent &) const = default;
};
struct GoToCellIntent {
    // The defaulted equality below works only while CellCoordinate can itself be compared with ==.
    CellCoordinate cell;
    bool operator==(const GoToCellIntent &) const = default;
};
struct GoToLastCellIntent {
    bool operator==(const GoToLastCellIntent &) const = default;
};
struct GoToRowBoundaryIntent {
    bool toEnd = false;
    bool extend = false;
    bool operator==(const GoToRowBoundaryIntent &) const = default;
};
struct SelectAllCellsIntent {
    bool operator==(const SelectAllCellsIntent &) const = default;
};
struct CancelSelectionIntent {
    bool operator==(const CancelSelectionIntent &) const = default;
};
struct EditCellIntent {
    bool operator==(const EditCellIntent &) const = default;
};
struct CopyCellsIntent {
    bool operator==(const CopyCellsIntent &) const = default;
};
struct CutCellsIntent {
    bool operator==(const CutCellsIntent &) const = default;
};
struct PasteCellsIntent {
    bool operator==(const PasteCellsIntent &) const = default;
};
struct ClearCellsIntent {
    // Each part is cleared unless its flag is turned off, so a default-built intent clears all
    // three; {true, false, false} drops the values and keeps styles and formats.
    bool clearValues = true;
    bool clearStyles = true;
    bool clearFormats = true;
    bool operator==(const ClearCellsIntent &) const = default;
};
struct FillDownIntent {
    bool operator==(const FillDownIntent &) const = default;
};
struct FillRightIntent {
    bool operator==(const FillRightIntent &) const = default;
};
struct MergeCellsIntent {
    bool operator==(const MergeCellsIntent &) const = default;
};
struct MergeCellsHorizontallyIntent {
    bool operator==(const MergeCellsHorizontallyIntent &) const = default;
};
struct MergeCellsVerticallyIntent {
    bool operator==(const MergeCellsVerticallyIntent &) const = default;
};
struct UnmergeCellsIntent {
    bool operator==(const UnmergeCellsIntent &) const = default;
};
struct ToggleBoldIntent {
    bool operator==(const ToggleBoldIntent &) const = default;
};
struct ToggleItalicIntent {
    bool operator==(const ToggleItalicIntent &) const = default;
};
struct ToggleUnderlineIntent {
    bool operator==(const ToggleUnderlineIntent &) const = default;
};
struct ToggleStrikethroughIntent {
    bool operator==(const ToggleStrikethroughIntent &) const = default;
};
struct UndoIntent {
    bool operator==(const UndoIntent &) const = default;
};
struct RedoIntent {
    bool operator==(const RedoIntent &) const = default;
};
// Lays a style over the selected cells' own (set fields win).
struct SetCellStyleIntent {
    CellStyle style;
    bool operator==(const SetCellStyleIntent &) const = default;
};
// A command of the screen that shows the grid, bound to a key through the
// view's extra shortcuts and served by the handler the screen registers
// under its name.
struct HostIntent {
    // Both fields take part in equality: the same name with two different arguments makes two
    // different commands, which can then sit on separate keys.
    QString name;
    QVariant argument;
    bool operator==(const HostIntent &) const = default;
};

using WorksheetIntent = std::variant<MoveSelectionIntent, GoToCellIntent, GoToLastCellIntent, GoToRowBoundaryIntent, SelectAllCellsIntent,
                                     CancelSelectionIntent, EditCellIntent, CopyCellsIntent, CutCellsIntent, PasteCellsIntent,
                                     ClearCellsIntent, FillDownIntent, FillRightIntent, MergeCellsIntent, MergeCellsHorizontallyIntent,
                                     MergeCellsVerticallyIntent, UnmergeCellsIntent, SetCellStyleIntent, UndoIntent, RedoIntent,
                                     ToggleBoldIntent, ToggleItalicIntent, ToggleUnderlineIntent, ToggleStrikethroughIntent, HostIntent>;

} // namespace worksheet
