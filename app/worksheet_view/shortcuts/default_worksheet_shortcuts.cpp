/*
 * Reduces a key event to a key plus the modifiers that count, and supplies the table such
 * activators are compared with. The table is built once, on the first call of shortcuts(), and
 * merged() lays further bindings over a copy of it. Both sides have to use the same normal form,
 * in which Shift+Tab is Key_Tab with Shift, or a binding will not be found.
 */
#include "worksheet_view/shortcuts/default_worksheet_shortcuts.h"

namespace worksheet {

namespace {

// Modifiers outside this mask are dropped from events, so Enter on the keypad, which carries the
// keypad flag, still equals the plain Key_Enter binding.
constexpr Qt::KeyboardModifiers kCounted = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

ShortcutBinding bind(int key, Qt::KeyboardModifiers modifiers, WorksheetIntent intent)
{
    return {KeyActivator{key, modifiers}, std::move(intent)};
}

} // namespace

KeyActivator KeyActivator::fromEvent(const QKeyEvent &event)
{
    int key = event.key();
    Qt::KeyboardModifiers modifiers = event.modifiers() & kCounted;
    // Qt reports Shift+Tab as Key_Backtab. Shift is added here whether or not the event carries
    // it, so both forms equal the Key_Tab and Shift entry of the table.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    return KeyActivator{key, modifiers};
}

// The event is normalised but this activator is not: one built with Key_Backtab, or with a
// modifier outside kCounted, matches no event.
bool KeyActivator::matches(const QKeyEvent &event) const { return fromEvent(event) == *this; }

const ShortcutList &DefaultWorksheetShortcuts::shortcuts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ShortcutList list = [] {
        const Qt::KeyboardModifiers none;
        const auto shift = Qt::ShiftModifier;
        const auto ctrl = Qt::ControlModifier;
        const auto meta = Qt::MetaModifier;
        ShortcutList l;
        // Move deltas are rows first, then columns. Shift extends the selection for arrows, Page,
        // Home and End, but reverses the direction for Tab, Return and Enter.
        l << bind(Qt::Key_Up, none, MoveSelectionIntent{-1, 0, false}) << bind(Qt::Key_Down, none, MoveSelectionIntent{1, 0, false})
          << bind(Qt::Key_Left, none, MoveSelectionIntent{0, -1, false}) << bind(Qt::Key_Right, none, MoveSelectionIntent{0, 1, false})
          << bind(Qt::Key_Up, shift, MoveSelectionIntent{-1, 0, true}) << bind(Qt::Key_Down, shift, MoveSelectionIntent{1, 0, true})
          << bind(Qt::Key_Left, shift, MoveSelectionIntent{0, -1, true}) << bind(Qt::Key_Right, shift, MoveSelectionIntent{0, 1, true})
          << bind(Qt::Key_PageUp, none, MoveSelectionIntent{-10, 0, false})
          << bind(Qt::Key_PageDown, none, MoveSelectionIntent{10, 0, false})
          << bind(Qt::Key_PageUp, shift, MoveSelectionIntent{-10, 0, true}) << bind(Qt::Key_PageDown, shift, MoveSelectionIntent{10, 0, true})
          << bind(Qt::Key_Tab, none, MoveSelectionIntent{0, 1, false}) << bind(Qt::Key_Tab, shift, MoveSelectionIntent{0, -1, false})
          << bind(Qt::Key_Return, none, MoveSelectionIntent{1, 0, false}) << bind(Qt::Key_Enter, none, MoveSelectionIntent{1, 0, false})
          << bind(Qt::Key_Return, shift, MoveSelectionIntent{-1, 0, false}) << bind(Qt::Key_Enter, shift, MoveSelectionIntent{-1, 0, false})
          << bind(Qt::Key_Home, none, GoToRowBoundaryIntent{false, false}) << bind(Qt::Key_End, none, GoToRowBoundaryIntent{true, false})
          << bind(Qt::Key_Home, shift, GoToRowBoundaryIntent{false, true}) << bind(Qt::Key_End, shift, GoToRowBoundaryIntent{true, true})
          << bind(Qt::Key_Home, ctrl, GoToCellIntent{CellCoordinate(0, 0)}) << bind(Qt::Key_Home, meta, GoToCellIntent{CellCoordinate(0, 0)})
          << bind(Qt::Key_End, ctrl, GoToLastCellIntent{}) << bind(Qt::Key_End, meta, GoToLastCellIntent{})
          << bind(Qt::Key_Escape, none, CancelSelectionIntent{}) << bind(Qt::Key_F2, none, EditCellIntent{})
          << bind(Qt::Key_A, ctrl, SelectAllCellsIntent{}) << bind(Qt::Key_A, meta, SelectAllCellsIntent{})
          << bind(Qt::Key_C, ctrl, CopyCellsIntent{}) << bind(Qt::Key_C, meta, CopyCellsIntent{})
          << bind(Qt::Key_X, ctrl, CutCellsIntent{}) << bind(Qt::Key_X, meta, CutCellsIntent{})
          << bind(Qt::Key_V, ctrl, PasteCellsIntent{}) << bind(Qt::Key_V, meta, PasteCellsIntent{})
          << bind(Qt::Key_Delete, none, ClearCellsIntent{true, true, true}) << bind(Qt::Key_Backspace, none, ClearCellsIntent{true, true, true})
          << bind(Qt::Key_Backslash, ctrl, ClearCellsIntent{false, true, true}) << bind(Qt::Key_Backslash, meta, ClearCellsIntent{false, true, true})
          << bind(Qt::Key_D, ctrl, FillDownIntent{}) << bind(Qt::Key_D, meta, FillDownIntent{})
          << bind(Qt::Key_R, ctrl, FillRightIntent{}) << bind(Qt::Key_R, meta, FillRightIntent{})
          << bind(Qt::Key_Z, ctrl, UndoIntent{}) << bind(Qt::Key_Z, meta, UndoIntent{})
          << bind(Qt::Key_Y, ctrl, RedoIntent{}) << bind(Qt::Key_Z, ctrl | shift, RedoIntent{}) << bind(Qt::Key_Z, meta | shift, RedoIntent{})
          << bind(Qt::Key_B, ctrl, ToggleBoldIntent{}) << bind(Qt::Key_B, meta, ToggleBoldIntent{})
          << bind(Qt::Key_I, ctrl, ToggleItalicIntent{}) << bind(Qt::Key_I, meta, ToggleItalicIntent{})
          << bind(Qt::Key_U, ctrl, ToggleUnderlineIntent{}) << bind(Qt::Key_U, meta, ToggleUnderlineIntent{})
          << bind(Qt::Key_S, ctrl | shift, ToggleStrikethroughIntent{}) << bind(Qt::Key_S, meta | shift, ToggleStrikethroughIntent{});
        return l;
    }();
    return list;
}

ShortcutList DefaultWorksheetShortcuts::merged(const ShortcutList &extra)
{
    // The list is a copy, so the shared defaults stay unchanged when entries are replaced below.
    ShortcutList result = shortcuts();
    for (const ShortcutBinding &binding : extra) {
        bool replaced = false;
        // The search also covers extras appended earlier, so of two extras with one activator the
        // later intent wins. A replaced entry keeps its place: an extra for Ctrl+B leaves 57
        // entries, one for F5 makes 58.
        for (ShortcutBinding &existing : result)
            if (existing.first == binding.first) {
                existing.second = binding.second;
                replaced = true;
            }
        if (!replaced)
            result.append(binding);
    }
    return result;
}

} // namespace worksheet
