#pragma once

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
