#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QString>

// A table's bundle under the key the form-level evaluator looks it up by
// («<FORM>|<table key>»).
struct TableFormulaBundleEntry {
    TableFormulaBundle bundle;
    QString bundleKey;

    bool operator==(const TableFormulaBundleEntry &) const = default;
};

// The same figures as the store reads them, one entry a stored cell: the
// server writes them to the wire without making a text key per cell.
struct TableFormulaCellsEntry {
    QString bundleKey;
    TableFormulaLayout layout;
    StoredCells cells;

    bool operator==(const TableFormulaCellsEntry &) const = default;
};
