#pragma once

#include <QHash>
#include <QString>

// Cell values of one table by the stored-cell key "<column>_<row>" (grid
// indices plus one, column first).
using FormulaCellValues = QHash<QString, double>;

// What the several-table evaluator needs of a table's layout.
struct TableFormulaLayout {
    int fixedRows = 0;
    int totalColumns = 0;
    int totalRows = 0;
    bool floatType = false;

    bool operator==(const TableFormulaLayout &) const = default;
};

// One report table's input to the several-table evaluator. Callers collect
// bundles in a map keyed by the upper-cased form name, "|" and the table key
// (MultiTableFormulaEvaluator::normalizeTableKeyForBundle): «Ф11|1000».
struct TableFormulaBundle {
    TableFormulaLayout layout;
    FormulaCellValues values;

    bool operator==(const TableFormulaBundle &) const = default;
};

using TableFormulaBundleMap = QHash<QString, TableFormulaBundle>;
