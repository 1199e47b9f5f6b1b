#pragma once

#include <QString>

// A table of a form; formId is the form it was asked for.
struct FormControlsTableRow {
    qint64 formId = 0;
    qint64 id = 0;
    QString tableName;
    QString title;

    bool operator==(const FormControlsTableRow &) const = default;
};
