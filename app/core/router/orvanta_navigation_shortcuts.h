#pragma once

#include <QKeyCombination>
#include <QList>

#include <optional>

// The intents of the keys that hold on every screen.
enum class OrvantaNavigationIntent {
    activate,       // activate the focused control
    escapePop,      // OrvantaEscapePopIntent
    focusNext,
    focusPrevious,
    focusLeft,
    focusRight,
    focusUp,
    focusDown,
    scrollLineUp,
    scrollLineDown,
    scrollLineLeft,
    scrollLineRight,
    scrollPageUp,
    scrollPageDown,
};

struct OrvantaShortcut {
    QKeyCombination keys;
    OrvantaNavigationIntent intent;
};

// A new table on every call: the desktop key map in which Escape goes to the
// program's Escape handling. Every combination holds without further
// modifiers and on key repeat; Num Lock plays no part.
QList<OrvantaShortcut> orvantaNavigationShortcuts();

// The intent of a key press, or none. The keypad modifier is ignored; other
// modifiers must match exactly.
std::optional<OrvantaNavigationIntent> orvantaNavigationIntentFor(int key, Qt::KeyboardModifiers modifiers);

// Directional focus intents are not applied while a text field has the focus.
bool isDirectionalFocusIntent(OrvantaNavigationIntent intent);
