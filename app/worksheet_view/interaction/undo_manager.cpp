/*
 * Keeps the next step to take at the end of each list: undo and redo move it to the other list and
 * return a copy, while a push empties the redo list.
 */
#include "worksheet_view/interaction/undo_manager.h"

namespace worksheet {

void UndoManager::push(UndoEntry entry)
{
    _redo.clear();
    _undo.append(std::move(entry));
    // The oldest steps go first.
    while (_undo.size() > kMaxEntries)
        _undo.removeFirst();
    emit changed();
}

std::optional<UndoEntry> UndoManager::undo()
{
    if (_undo.isEmpty())
        return std::nullopt;
    UndoEntry entry = _undo.takeLast();
    _redo.append(entry);
    emit changed();
    return entry;
}

std::optional<UndoEntry> UndoManager::redo()
{
    if (_redo.isEmpty())
        return std::nullopt;
    UndoEntry entry = _redo.takeLast();
    _undo.append(entry);
    emit changed();
    return entry;
}

void UndoManager::clear()
{
    _undo.clear();
    _redo.clear();
    emit changed();
}

} // namespace worksheet
