#pragma once

#include "worksheet_view/shortcuts/worksheet_intents.h"

#include <QKeyEvent>
#include <QList>
#include <utility>

namespace worksheet {

// One key with exactly these of Ctrl, Shift, Alt and Meta held (Num Lock
// and the keypad flag do not count).
struct KeyActivator {
    int key = 0;
    Qt::KeyboardModifiers modifiers;

    bool operator==(const KeyActivator &other) const { return key == other.key && modifiers == other.modifiers; }
    bool matches(const QKeyEvent &event) const;
    // The key and modifiers an event stands for (Backtab is Shift+Tab).
    static KeyActivator fromEvent(const QKeyEvent &event);
};

using ShortcutBinding = std::pair<KeyActivator, WorksheetIntent>;
using ShortcutList = QList<ShortcutBinding>;

// The grid's 57 default bindings in their order of precedence.
class DefaultWorksheetShortcuts {
public:
    static const ShortcutList &shortcuts();
    // The defaults with the extra bindings laid over them: an extra binding
    // replaces the default with the same activator, others come last.
    static ShortcutList merged(const ShortcutList &extra);
};

} // namespace worksheet
