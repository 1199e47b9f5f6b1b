/*
 * Runs a change of the sheet so that it can be undone, and replays recorded steps. recordUndo
 * captures the range and the selection on both sides of the change and pushes them as one entry;
 * performUndo and performRedo fetch an entry and let apply write its before or after half. The
 * store must be set, while the selection, history, layout and rebuild callback may be missing.
 */
#include "worksheet_view/interaction/worksheet_action_context.h"

namespace worksheet {

SelectionSnapshot WorksheetActionContext::selectionNow() const
{
    if (!_parts.selection)
        return {};
    return SelectionSnapshot{_parts.selection->anchor(), _parts.selection->focus()};
}

void WorksheetActionContext::recordUndo(const QString &description, const CellRange &range, const std::function<void()> &mutation)
{
    UndoEntry entry;
    entry.description = description;
    entry.range = range;
    entry.selectionBefore = selectionNow();
    UndoSnapshot::Capture before = UndoSnapshot::capture(*_parts.data, range);
    // The change has to stay within the range, since cells outside it are not captured and undo
    // would not bring them back.
    mutation();
    entry.selectionAfter = selectionNow();
    UndoSnapshot::Capture after = UndoSnapshot::capture(*_parts.data, range);
    entry.cellsBefore = std::move(before.cells);
    entry.mergesBefore = std::move(before.merges);
    entry.cellsAfter = std::move(after.cells);
    entry.mergesAfter = std::move(after.merges);
    if (_parts.undoManager)
        _parts.undoManager->push(std::move(entry));
}

void WorksheetActionContext::apply(const UndoEntry &entry, bool before)
{
    // A step that carries only sizes must not reach restore, which would clear its range. Both
    // halves are tested because undoing the first input into empty cells has an empty before half
    // and still needs the clearing.
    if (!entry.cellsBefore.isEmpty() || !entry.mergesBefore.isEmpty() || !entry.cellsAfter.isEmpty() || !entry.mergesAfter.isEmpty())
        UndoSnapshot::restore(*_parts.data, entry.range, before ? entry.cellsBefore : entry.cellsAfter,
                              before ? entry.mergesBefore : entry.mergesAfter);
    const std::optional<SizeMap> &rows = before ? entry.rowHeightsBefore : entry.rowHeightsAfter;
    const std::optional<SizeMap> &columns = before ? entry.columnWidthsBefore : entry.columnWidthsAfter;
    if (_parts.layout) {
        if (rows)
            for (auto it = rows->cbegin(); it != rows->cend(); ++it)
                _parts.layout->setRowHeight(it.key(), it.value());
        if (columns)
            for (auto it = columns->cbegin(); it != columns->cend(); ++it)
                _parts.layout->setColumnWidth(it.key(), it.value());
    }
    // Runs after the sizes are set, so that the rebuild sees the new ones.
    if ((rows || columns) && _parts.invalidateAndRebuild)
        _parts.invalidateAndRebuild();
    const SelectionSnapshot &selection = before ? entry.selectionBefore : entry.selectionAfter;
    // Without both ends the current selection is left alone.
    if (_parts.selection && selection.anchor && selection.focus) {
        _parts.selection->selectCell(*selection.anchor);
        if (selection.focus->row != selection.anchor->row || selection.focus->column != selection.anchor->column)
            _parts.selection->extendSelection(*selection.focus);
    }
}

void WorksheetActionContext::performUndo()
{
    if (!_parts.undoManager || !_parts.undoManager->canUndo())
        return;
    if (const std::optional<UndoEntry> entry = _parts.undoManager->undo())
        apply(*entry, true);
}

void WorksheetActionContext::performRedo()
{
    if (!_parts.undoManager || !_parts.undoManager->canRedo())
        return;
    if (const std::optional<UndoEntry> entry = _parts.undoManager->redo())
        apply(*entry, false);
}

} // namespace worksheet
