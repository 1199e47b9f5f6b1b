/*
 * Maps key presses to navigation intents by searching one table of key and modifier pairs from the
 * top.
 */
#include "core/router/orvanta_navigation_shortcuts.h"

QList<OrvantaShortcut> orvantaNavigationShortcuts()
{
    using I = OrvantaNavigationIntent;
    // Without a second argument the row demands no modifier at all, so Ctrl+Return does not
    // activate.
    const auto k = [](Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { return QKeyCombination(m, key); };
    return {
        {k(Qt::Key_Return), I::activate},
        {k(Qt::Key_Enter), I::activate},
        {k(Qt::Key_Space), I::activate},
        {k(Qt::Key_Select), I::activate},
        {k(Qt::Key_Escape), I::escapePop},
        {k(Qt::Key_Tab), I::focusNext},
        {k(Qt::Key_Backtab, Qt::ShiftModifier), I::focusPrevious},
        {k(Qt::Key_Tab, Qt::ShiftModifier), I::focusPrevious},
        {k(Qt::Key_Left), I::focusLeft},
        {k(Qt::Key_Right), I::focusRight},
        {k(Qt::Key_Up), I::focusUp},
        {k(Qt::Key_Down), I::focusDown},
        {k(Qt::Key_Up, Qt::ControlModifier), I::scrollLineUp},
        {k(Qt::Key_Down, Qt::ControlModifier), I::scrollLineDown},
        {k(Qt::Key_Left, Qt::ControlModifier), I::scrollLineLeft},
        {k(Qt::Key_Right, Qt::ControlModifier), I::scrollLineRight},
        {k(Qt::Key_PageUp), I::scrollPageUp},
        {k(Qt::Key_PageDown), I::scrollPageDown},
    };
}

// Ctrl+Up passes over the plain Up row, whose modifiers differ, and yields scrollLineUp;
// Ctrl+PageUp has no row and yields nullopt.
std::optional<OrvantaNavigationIntent> orvantaNavigationIntentFor(int key, Qt::KeyboardModifiers modifiers)
{
    // The number pad's Enter arrives with KeypadModifier set; without this step it would match no
    // row.
    const Qt::KeyboardModifiers m = modifiers & ~Qt::KeypadModifier;
    for (const OrvantaShortcut &s : orvantaNavigationShortcuts())
        if (s.keys.key() == key && s.keys.keyboardModifiers() == m)
            return s.intent;
    return std::nullopt;
}

// Covers the four arrow moves only; focusNext and focusPrevious answer false, as do the scroll
// intents.
bool isDirectionalFocusIntent(OrvantaNavigationIntent intent)
{
    switch (intent) {
    case OrvantaNavigationIntent::focusLeft:
    case OrvantaNavigationIntent::focusRight:
    case OrvantaNavigationIntent::focusUp:
    case OrvantaNavigationIntent::focusDown:
        return true;
    default:
        return false;
    }
}
