#pragma once

#include <QList>
#include <QString>
#include <optional>

// One form as data entry lists it.
struct FormDataFormSummary {
    qint64 id = 0;
    QString formName;
    QString title;
    qint64 sort = 0;
    bool calculated = false;

    bool operator==(const FormDataFormSummary &) const = default;
};

// One table of a form as data entry lists it.
struct FormDataTableSummary {
    qint64 id = 0;
    QString tableName;
    QString title;

    bool operator==(const FormDataTableSummary &) const = default;
};

// A table's form and table names, both trimmed.
struct FormAndTableNames {
    QString formName;
    QString tableName;

    bool operator==(const FormAndTableNames &) const = default;
};

// What the table fill screen hands back to the form entry screen so that it
// reselects the organisation, form and table it came from.
struct FormDataEntryTableReturn {
    qint64 hospitalId = 0;
    qint64 tableId = 0;
    std::optional<qint64> formId;

    bool operator==(const FormDataEntryTableReturn &) const = default;
};
