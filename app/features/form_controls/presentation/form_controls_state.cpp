/*
 * Resolves the ids and the index held in a ready state to the rows they stand for, and compares
 * two states cheaply. A selection that no longer matches a row gives null or none rather than an
 * error.
 */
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

std::optional<QString> FormControlsReady::selectedFormName() const
{
    const FormControlsFormRow *f = selectedForm();
    return f ? std::optional<QString>(f->formName) : std::nullopt;
}

std::optional<QString> FormControlsReady::selectedTableName() const
{
    const FormControlsTableRow *t = selectedTable();
    return t ? std::optional<QString>(t->tableName) : std::nullopt;
}

const ControlRecord *FormControlsReady::editingRecord() const
{
    // The index may be stale or negative: with 3 controls, 0 to 2 give a row and 3 gives null. The
    // pointer looks into this state's own list.
    if (!editingIndex || *editingIndex < 0 || *editingIndex >= controls.size())
        return nullptr;
    return &controls[*editingIndex];
}

namespace {
template <typename T>
bool sameList(const QList<T> &a, const QList<T> &b)
{
    // Copies of a QList share one buffer until one is changed, so equal addresses mean the same
    // content without reading the rows. Two separate loads with equal rows count as different.
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}
} // namespace

bool FormControlsReady::operator==(const FormControlsReady &o) const
{
    return sameList(forms, o.forms) && sameList(tables, o.tables) && kind == o.kind && listFilter == o.listFilter
        && selectedFormId == o.selectedFormId && selectedTableId == o.selectedTableId && sameList(controls, o.controls)
        && editingIndex == o.editingIndex && markedForDeleteIds == o.markedForDeleteIds
        && selectedOrigins == o.selectedOrigins && commentSubstring == o.commentSubstring
        && commentSearchEverywhere == o.commentSearchEverywhere && clipboard == o.clipboard && loadHint == o.loadHint
        && contentEpoch == o.contentEpoch;
}
