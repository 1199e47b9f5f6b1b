#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/domain/table_title_cell.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QString>

// One stored cell for printing: the stored address and the value.
struct FormPrintCellRecord {
    qint64 row = 0;
    qint64 column = 0;
    double value = 0.0;

    bool operator==(const FormPrintCellRecord &) const = default;
};

// One table of a form for printing.
struct FormPrintTableMeta {
    qint64 tableId = 0;
    QString tableName;
    qint64 fixedRows = 0;
    bool floatType = false;

    bool operator==(const FormPrintTableMeta &) const = default;
};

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
