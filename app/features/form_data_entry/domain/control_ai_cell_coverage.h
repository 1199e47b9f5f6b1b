#pragma once

#include "shared/data/control_record.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QStringList>

// Which data cells of a table its controls leave unchecked, for the AI
// review of controls. Keys are highlight keys «<data row>_c<data column>»,
// row by row; every control counts as one of this table.
class ControlAiCellCoverage {
public:
    static QStringList allDataCellKeys(const FormTableLayoutForEntry &layout);
    static QStringList coveredByControls(const FormTableLayoutForEntry &layout, const QList<ControlRecord> &controls);
    static QStringList uncoveredDataCells(const FormTableLayoutForEntry &layout, const QList<ControlRecord> &controls);
};
