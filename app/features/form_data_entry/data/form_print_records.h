#pragma once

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

// One title cell of a table for the Excel export; 1-based grid indices.
struct FormTableTitleForExcel {
    qint64 rowIndex = 0;
    qint64 colIndex = 0;
    qint64 mergeToRow = 0;
    qint64 mergeToCol = 0;
    QString text;
    QString alignHorizontal = QStringLiteral("L");
    QString alignVertical = QStringLiteral("T");
    QString fontName;
    qint64 fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    qint64 orientation = 0;

    bool operator==(const FormTableTitleForExcel &) const = default;
};

// A table's bundle under the key the form-level evaluator looks it up by
// («<FORM>|<table key>»).
struct TableFormulaBundleEntry {
    TableFormulaBundle bundle;
    QString bundleKey;

    bool operator==(const TableFormulaBundleEntry &) const = default;
};
