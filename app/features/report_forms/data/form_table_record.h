#pragma once

#include <QString>

// One table of a form (a row of `form_tables`).
struct FormTableRecord {
    qint64 id = 0;
    qint64 formId = 0;
    QString tableName;
    QString title;
    qint64 fixedColumns = 0; // side-title columns
    qint64 fixedRows = 0;    // header rows
    bool floatType = false;  // values with 2 decimals
    qint64 scan = 0;         // calculation order of a calculated form's table

    bool operator==(const FormTableRecord &) const = default;
};
