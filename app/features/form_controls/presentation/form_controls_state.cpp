#include "features/form_controls/presentation/form_controls_state.h"

const FormControlsFormRow *FormControlsReady::selectedForm() const
{
    if (!selectedFormId)
        return nullptr;
    for (const FormControlsFormRow &f : forms)
        if (f.id == *selectedFormId)
            return &f;
    return nullptr;
}

const FormControlsTableRow *FormControlsReady::selectedTable() const
{
    if (!selectedTableId)
        return nullptr;
    for (const FormControlsTableRow &t : tables)
        if (t.id == *selectedTableId)
            return &t;
    return nullptr;
}

const ControlRecord *FormControlsReady::editingRecord() const
{
    if (!editingIndex || *editingIndex < 0 || *editingIndex >= controls.size())
        return nullptr;
    return &controls[*editingIndex];
}
