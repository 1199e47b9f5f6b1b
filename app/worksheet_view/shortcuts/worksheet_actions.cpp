/*
 * Answers whether an intent can run now and carries it out, each by visiting the intent variant
 * with one lambda per alternative. invoke() does not consult isEnabled(): its handlers look mainly
 * for a missing selection or focus, so the read-only test is left to whoever calls it. Handlers
 * that change cells do their writes inside a callback given to recordUndo, together with a label
 * and the selected range, and rebuild the view afterwards. Bold, italic, underline and
 * strikethrough go to the text editor instead while a cell is being edited.
 */
#include "worksheet_view/shortcuts/worksheet_actions.h"

#include "worksheet_view/interaction/rich_text_editing_controller.h"
#include "worksheet_view/view/worksheet.h"

#include <functional>

namespace worksheet {

namespace {

// Inherits the call operators of all the lambdas it is built from, so std::visit picks the handler
// by ordinary overload resolution. An alternative of the variant without a matching lambda is a
// compile error, which shows where a new intent still has to be handled.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Deduces the base types from the lambdas in the braces, as their types cannot be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// False as well when the view has no edit controller, so code behind a true result can use
// editController() without a null test. Its textController() can still be null.
bool editing(const Worksheet *view) { return view->editController() && view->editController()->isEditing(); }

// Text-style toggles over whole cells: underline and strikethrough replace
// each other there (a run with both counts as having neither).
struct StyleToggle {
    QString label;
    // apply and remove take the style by value and return the changed copy, so the attributes they
    // do not set carry over from the run.
    std::function<TextRunStyle(TextRunStyle)> apply;
    std::function<bool(const TextRunStyle &)> test;
    std::function<TextRunStyle(TextRunStyle)> remove;
    // Called on the open editor's text controller; the three functions above serve the path over
    // whole cells.
    void (RichTextEditingController::*inEditor)();
};

StyleToggle boldToggle()
{
    // The test wants exactly 700: a run of weight 600 counts as not bold and is raised to 700.
    // Removing writes an explicit 400 instead of unsetting the weight.
    return {QStringLiteral("Toggle Bold"), [](TextRunStyle s) { s.fontWeight = 700; return s; },
            [](const TextRunStyle &s) { return s.fontWeight == 700; }, [](TextRunStyle s) { s.fontWeight = 400; return s; },
            &RichTextEditingController::toggleBold};
}
StyleToggle italicToggle()
{
    return {QStringLiteral("Toggle Italic"), [](TextRunStyle s) { s.italic = true; return s; },
            [](const TextRunStyle &s) { return s.italic == true; }, [](TextRunStyle s) { s.italic = false; return s; },
            &RichTextEditingController::toggleItalic};
}
StyleToggle underlineToggle()
{
    return {QStringLiteral("Toggle Underline"), [](TextRunStyle s) { s.decoration = quint8(TextDecorationUnderline); return s; },
            [](const TextRunStyle &s) { return s.decoration == quint8(TextDecorationUnderline); },
            [](TextRunStyle s) { s.decoration = quint8(TextDecorationNone); return s; }, &RichTextEditingController::toggleUnderline};
}
StyleToggle strikethroughToggle()
{
    return {QStringLiteral("Toggle Strikethrough"), [](TextRunStyle s) { s.decoration = quint8(TextDecorationLineThrough); return s; },
            [](const TextRunStyle &s) { return s.decoration == quint8(TextDecorationLineThrough); },
            [](TextRunStyle s) { s.decoration = quint8(TextDecorationNone); return s; }, &RichTextEditingController::toggleStrikethrough};
}

// Works in two passes: every affected cell is collected first, then one decision is made for all
// of them and written back. Cells that neither query returns stay untouched. The caller wraps this
// in recordUndo.
void toggleOnSelection(Worksheet *view, const StyleToggle &toggle)
{
    const std::optional<CellRange> range = view->selectionController()->selectedRange();
    if (!range)
        return;
    SparseWorksheetData *data = view->worksheetData();
    std::vector<std::pair<CellCoordinate, RichText>> cells;
    QSet<quint64> seen;
    // Cells with runs are taken first and remembered by key, so that the value pass below does not
    // add them again as plain text and lose their formatting. A cell with an empty run list is
    // left to that pass.
    for (auto &[cell, runs] : data->getRichTextInRange(*range))
        if (!runs.isEmpty()) {
            cells.emplace_back(cell, runs);
            seen.insert(cell.key());
        }
    // A cell without runs enters as a single unstyled run of its display text, which becomes its
    // rich text when written back.
    for (const auto &[cell, value] : data->getCellsInRange(*range))
        if (!seen.contains(cell.key()))
            cells.emplace_back(cell, RichText{TextRun{value.displayValue(), std::nullopt}});
    if (cells.empty())
        return;
    // The style counts as on only if every run of every cell has it. With one bold cell and one
    // plain cell this ends false, so both become bold; the next toggle finds both bold and sets
    // both to 400.
    bool on = true;
    for (const auto &entry : cells) {
        if (entry.second.isEmpty())
            on = false;
        for (const TextRun &run : entry.second)
            if (!run.style || !toggle.test(*run.style))
                on = false;
    }
    for (auto &[cell, runs] : cells) {
        RichText next;
        for (const TextRun &run : runs) {
            // A run without a style starts from a default one; the run's text and the order of
            // runs are kept.
            const TextRunStyle base = run.style.value_or(TextRunStyle{});
            next.append(TextRun{run.text, on ? toggle.remove(base) : toggle.apply(base)});
        }
        data->setRichText(cell, next);
    }
}

// Copies the first row down, or the first column to the right, over the rest of the selection. A
// selection of one line in that direction has no target, so nothing is recorded.
void fill(Worksheet *view, bool down)
{
    const std::optional<CellRange> range = view->selectionController()->selectedRange();
    if (!range)
        return;
    const CellRange r = *range;
    if (down ? r.rowCount() < 2 : r.columnCount() < 2)
        return;
    SparseWorksheetData *data = view->worksheetData();
    // The host's adjuster from the options takes precedence; the default one serves when none is
    // set.
    const FormulaReferenceAdjuster adjuster = view->options().formulaReferenceAdjuster ? view->options().formulaReferenceAdjuster
                                                                                       : FormulaReferenceAdjuster(defaultFormulaReferenceAdjuster);
    // The callback captures locals by reference, so it relies on recordUndo running it before
    // returning.
    view->actionContext().recordUndo(down ? QStringLiteral("Fill Down") : QStringLiteral("Fill Right"), r, [&] {
        const int lines = down ? int(r.columnCount()) : int(r.rowCount());
        // One fillRange per column when filling down, per row when filling right. Filling down
        // rows 0 to 3 of columns 1 to 2 gives two passes; the second has source (0, 2) and target
        // rows 1 to 3 of column 2.
        for (int i = 0; i < lines; ++i) {
            const CellCoordinate source = down ? CellCoordinate(r.startRow, r.startColumn + i) : CellCoordinate(r.startRow + i, r.startColumn);
            const CellRange target = down ? CellRange(r.startRow + 1, source.column, r.endRow, source.column)
                                          : CellRange(source.row, r.startColumn + 1, source.row, r.endColumn);
            data->fillRange(target, source, [&](CellCoordinate cell, const std::optional<Cell> &content) -> std::optional<Cell> {
                if (!content)
                    return std::nullopt;
                // Anything but a formula is repeated as it is, so a number is copied and not
                // continued as a series.
                if (!content->value || content->value->type() != CellValueType::formula)
                    return content;
                // The distance is measured from the source line and is zero across the fill
                // direction: filling down from row 0, the formula for row 3 is adjusted by 3 rows
                // and 0 columns.
                const int rowDelta = down ? cell.row - r.startRow : 0;
                const int columnDelta = down ? 0 : cell.column - r.startColumn;
                return content->copyWithValue(CellValue::formula(adjuster(content->value->stringValue(), rowDelta, columnDelta)));
            });
        }
        // Merges are repeated after the contents, from the first line over the same target area,
        // and inside the callback so that they belong to the same recorded change.
        const CellRange sourceLine = down ? CellRange(r.startRow, r.startColumn, r.startRow, r.endColumn)
                                          : CellRange(r.startRow, r.startColumn, r.endRow, r.startColumn);
        const CellRange targetArea = down ? CellRange(r.startRow + 1, r.startColumn, r.endRow, r.endColumn)
                                          : CellRange(r.startRow, r.startColumn + 1, r.endRow, r.endColumn);
        data->replicateMerges(sourceLine, targetArea, down);
    });
    view->invalidateAndRebuild();
}

} // namespace

// Fill, clear and set style can report true without a selection; their handlers in invoke() then
// return without a change. Clearing that includes values is refused during an edit, while clearing
// only styles and formats stays possible.
bool WorksheetActions::isEnabled(const WorksheetIntent &intent) const
{
    const Worksheet *view = _view;
    const bool readOnly = view->isReadOnly();
    // Merging depends on the shape of the selection: one row by three columns allows Merge (3
    // cells) and Merge Horizontally (3 columns), but not Merge Vertically (1 row). With no
    // selection all three are refused.
    const std::optional<CellRange> selection = view->selectionController()->selectedRange();
    return std::visit(
        Overloaded{
            [&](const MoveSelectionIntent &) { return !editing(view); },
            [&](const GoToCellIntent &) { return true; },
            [&](const GoToLastCellIntent &) { return true; },
            [&](const GoToRowBoundaryIntent &) { return true; },
            [&](const SelectAllCellsIntent &) { return !editing(view); },
            [&](const CancelSelectionIntent &) { return true; },
            [&](const EditCellIntent &) { return true; },
            [&](const CopyCellsIntent &) { return !editing(view); },
            [&](const CutCellsIntent &) { return !editing(view) && !readOnly; },
            [&](const PasteCellsIntent &) { return !editing(view) && !readOnly; },
            [&](const ClearCellsIntent &i) { return !readOnly && !(editing(view) && i.clearValues); },
            [&](const FillDownIntent &) { return !readOnly; },
            [&](const FillRightIntent &) { return !readOnly; },
            [&](const MergeCellsIntent &) { return !readOnly && selection && selection->cellCount() >= 2; },
            [&](const MergeCellsHorizontallyIntent &) { return !readOnly && selection && selection->columnCount() >= 2; },
            [&](const MergeCellsVerticallyIntent &) { return !readOnly && selection && selection->rowCount() >= 2; },
            [&](const UnmergeCellsIntent &) {
                return !readOnly && selection && !view->worksheetData()->mergedCells().regionsInRange(*selection).isEmpty();
            },
            [&](const SetCellStyleIntent &) { return !readOnly; },
            [&](const UndoIntent &) { return !readOnly && view->undoManager() && view->undoManager()->canUndo(); },
            [&](const RedoIntent &) { return !readOnly && view->undoManager() && view->undoManager()->canRedo(); },
            [&](const ToggleBoldIntent &) { return !readOnly && (editing(view) ? view->editController()->textController() != nullptr : bool(selection)); },
            [&](const ToggleItalicIntent &) { return !readOnly && (editing(view) ? view->editController()->textController() != nullptr : bool(selection)); },
            [&](const ToggleUnderlineIntent &) { return !readOnly && (editing(view) ? view->editController()->textController() != nullptr : bool(selection)); },
            [&](const ToggleStrikethroughIntent &) {
                // As for the other three text styles, an open edit needs a text controller to act
                // on, and otherwise a selection is needed.
                return !readOnly && (editing(view) ? view->editController()->textController() != nullptr : bool(selection));
            },
            [&](const HostIntent &i) {
                // An unregistered name is disabled. A registered action without a test of its own,
                // the first of the pair, counts as enabled.
                const auto it = view->_hostActions.constFind(i.name);
                return it != view->_hostActions.cend() && (!it->first || it->first(i));
            },
        },
        intent);
}

void WorksheetActions::invoke(const WorksheetIntent &intent)
{
    Worksheet *view = _view;
    SelectionController *selection = view->selectionController();
    SparseWorksheetData *data = view->worksheetData();
    // During an edit the change goes to the editor and recordUndo is not called here; otherwise
    // the whole selection is toggled as one recorded change.
    auto toggle = [&](const StyleToggle &t) {
        if (editing(view)) {
            if (RichTextEditingController *text = view->editController()->textController())
                (text->*t.inEditor)();
        } else if (const std::optional<CellRange> range = selection->selectedRange()) {
            view->actionContext().recordUndo(t.label, *range, [&] { toggleOnSelection(view, t); });
        }
        view->invalidateAndRebuild();
    };
    // Mode 0 makes one region, 1 one per row and any other value one per column. For 3 rows by 4
    // columns, mode 1 makes three regions of 1 by 4 and mode 2 four of 3 by 1, all under one undo
    // label.
    auto merge = [&](const QString &label, int mode) {
        const std::optional<CellRange> range = selection->selectedRange();
        if (!range)
            return;
        const CellRange r = *range;
        view->actionContext().recordUndo(label, r, [&] {
            if (mode == 0) {
                data->mergeCells(r);
            } else if (mode == 1) {
                for (int row = r.startRow; row <= r.endRow; ++row)
                    data->mergeCells(CellRange(row, r.startColumn, row, r.endColumn));
            } else {
                for (int column = r.startColumn; column <= r.endColumn; ++column)
                    data->mergeCells(CellRange(r.startRow, column, r.endRow, column));
            }
        });
        view->invalidateAndRebuild();
    };
    std::visit(
        Overloaded{
            [&](const MoveSelectionIntent &i) {
                selection->moveFocus(i.rowDelta, i.columnDelta, i.extend, view->maxRow(), view->maxColumn());
                view->ensureSelectionVisible();
            },
            [&](const GoToCellIntent &i) {
                selection->selectCell(i.cell);
                view->ensureSelectionVisible();
            },
            [&](const GoToLastCellIntent &) {
                // maxRow() and maxColumn() are used as counts, so the last index is one less. The
                // target is the corner of the grid; no cell contents are looked up.
                selection->selectCell(CellCoordinate(view->maxRow() - 1, view->maxColumn() - 1));
                view->ensureSelectionVisible();
            },
            [&](const GoToRowBoundaryIntent &i) {
                const std::optional<CellCoordinate> focus = selection->focus();
                if (!focus)
                    return;
                // The row stays that of the focus, so without a focus there is no boundary to go
                // to.
                const CellCoordinate target(focus->row, i.toEnd ? view->maxColumn() - 1 : 0);
                if (i.extend)
                    selection->extendSelection(target);
                else
                    selection->selectCell(target);
                view->ensureSelectionVisible();
            },
            [&](const SelectAllCellsIntent &) { selection->selectRange(CellRange(0, 0, view->maxRow() - 1, view->maxColumn() - 1)); },
            [&](const CancelSelectionIntent &) {
                // Works in two steps: the first call drops a pending cut and leaves the selection
                // alone, the next shrinks the selection to its focus cell.
                if (view->pendingCutRange())
                    view->setPendingCutRange(std::nullopt);
                else if (const std::optional<CellCoordinate> focus = selection->focus())
                    selection->selectCell(*focus);
            },
            [&](const EditCellIntent &) {
                const std::optional<CellCoordinate> focus = selection->focus();
                if (!focus)
                    return;
                // The signal goes out before the edit starts. The cell was copied from the
                // selection beforehand, so a slot that moves the focus does not change which cell
                // is edited.
                emit view->editCellRequested(*focus);
                view->startIntegratedEdit(*focus, EditTrigger::f2Key);
            },
            [&](const CopyCellsIntent &) {
                view->clipboardHandler().copy();
                // A copy ends an earlier cut; otherwise the next paste would still be handed the
                // old cut range.
                view->setPendingCutRange(std::nullopt);
            },
            [&](const CutCellsIntent &) {
                // The range is kept for the next paste. When cut() returns none, an earlier
                // pending cut stays as it was.
                if (const std::optional<CellRange> range = view->clipboardHandler().cut())
                    view->setPendingCutRange(range);
            },
            [&](const PasteCellsIntent &) {
                // The cut range is read before pasting and passed along. The handler also gets a
                // recorder, so it chooses the label and range of the undo entry itself.
                const std::optional<CellRange> cut = view->pendingCutRange();
                view->clipboardHandler().paste(cut, [view](const QString &label, const CellRange &range, const std::function<void()> &m) {
                    view->actionContext().recordUndo(label, range, m);
                });
                // A cut serves one paste: later ones are passed no cut range.
                if (cut)
                    view->setPendingCutRange(std::nullopt);
                view->invalidateAndRebuild();
            },
            [&](const ClearCellsIntent &i) {
                const std::optional<CellRange> range = selection->selectedRange();
                if (!range)
                    return;
                const CellRange r = *range;
                view->actionContext().recordUndo(QStringLiteral("Clear"), r, [&] {
                    // Clearing values goes through clearRange, and the style and format flags are
                    // not read then. Without it, the chosen ones are cleared in a single batch and
                    // the values stay.
                    if (i.clearValues) {
                        data->clearRange(r);
                    } else {
                        data->batchUpdate([&](WorksheetDataBatch &batch) {
                            if (i.clearStyles)
                                batch.clearStyles(r);
                            if (i.clearFormats)
                                batch.clearFormats(r);
                        });
                    }
                    // Merges in the range are dissolved in both cases, even when only styles or
                    // formats are cleared.
                    data->unmergeCellsInRange(r);
                    // With a text editor open its own formatting is cleared and the stored rich
                    // text is left alone; otherwise the stored rich text of the range is removed.
                    if (editing(view) && view->editController()->textController())
                        view->editController()->textController()->clearFormatting();
                    else
                        data->clearRichTextInRange(r);
                });
                view->invalidateAndRebuild();
            },
            [&](const FillDownIntent &) { fill(view, true); },
            [&](const FillRightIntent &) { fill(view, false); },
            [&](const MergeCellsIntent &) { merge(QStringLiteral("Merge"), 0); },
            [&](const MergeCellsHorizontallyIntent &) { merge(QStringLiteral("Merge Horizontally"), 1); },
            [&](const MergeCellsVerticallyIntent &) { merge(QStringLiteral("Merge Vertically"), 2); },
            [&](const UnmergeCellsIntent &) {
                const std::optional<CellRange> range = selection->selectedRange();
                if (!range)
                    return;
                view->actionContext().recordUndo(QStringLiteral("Unmerge"), *range, [&] { data->unmergeCellsInRange(*range); });
                view->invalidateAndRebuild();
            },
            [&](const SetCellStyleIntent &i) {
                const std::optional<CellRange> range = selection->selectedRange();
                if (!range)
                    return;
                view->actionContext().recordUndo(QStringLiteral("Set Style"), *range, [&] {
                    // The new style is merged onto the one each cell already has, or onto a
                    // default style if it has none. All cells of the range are visited, so it also
                    // reaches unstyled ones.
                    data->batchUpdate([&](WorksheetDataBatch &batch) {
                        for (CellCoordinate cell : range->cells())
                            batch.setStyle(cell, data->getStyle(cell).value_or(CellStyle{}).merge(i.style));
                    });
                });
                view->invalidateAndRebuild();
            },
            [&](const UndoIntent &) {
                view->actionContext().performUndo();
                view->invalidateAndRebuild();
            },
            [&](const RedoIntent &) {
                view->actionContext().performRedo();
                view->invalidateAndRebuild();
            },
            [&](const ToggleBoldIntent &) { toggle(boldToggle()); },
            [&](const ToggleItalicIntent &) { toggle(italicToggle()); },
            [&](const ToggleUnderlineIntent &) { toggle(underlineToggle()); },
            [&](const ToggleStrikethroughIntent &) { toggle(strikethroughToggle()); },
            [&](const HostIntent &i) {
                // Looked up again because invoke() can be called without isEnabled(). An unknown
                // name or an empty action does nothing, and the action's own test is not run here.
                const auto it = view->_hostActions.constFind(i.name);
                if (it != view->_hostActions.cend() && it->second)
                    it->second(i);
            },
        },
        intent);
}

} // namespace worksheet
