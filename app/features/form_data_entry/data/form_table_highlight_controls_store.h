#pragma once

#include "features/form_data_entry/data/form_table_highlight_control.h"

#include <QList>

// The controls a table's cells are highlighted by.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class FormTableHighlightControlsStore {
public:
    virtual ~FormTableHighlightControlsStore() = default;

    // The table's own controls, its form's inter-table controls and every
    // inter-form control.
    virtual QList<FormTableHighlightControl> loadTableHighlightControls(qint64 tableId) = 0;
};
