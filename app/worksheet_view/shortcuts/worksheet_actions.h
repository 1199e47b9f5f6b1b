#pragma once

#include "worksheet_view/shortcuts/worksheet_intents.h"

namespace worksheet {

class Worksheet;

// The action table of one grid view: for each intent kind, when it is
// enabled and what it does. Every action reaches the grid through the view.
class WorksheetActions {
public:
    explicit WorksheetActions(Worksheet *view) : _view(view) {}

    bool isEnabled(const WorksheetIntent &intent) const;
    void invoke(const WorksheetIntent &intent);

private:
    Worksheet *_view;
};

} // namespace worksheet
