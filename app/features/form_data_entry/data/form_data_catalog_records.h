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

// One institution type of the tree the calculation-condition dialog offers.
struct MedicalTypeNodeForEntry {
    qint64 id = 0;
    QString type;
    QList<MedicalTypeNodeForEntry> children;

    bool operator==(const MedicalTypeNodeForEntry &other) const
    {
        if (id != other.id || type != other.type || children.size() != other.children.size())
            return false;
        for (qsizetype i = 0; i < children.size(); ++i)
            if (!(children[i] == other.children[i]))
                return false;
        return true;
    }
};

// A table's form and table names, both trimmed.
struct FormAndTableNames {
    QString formName;
    QString tableName;

    bool operator==(const FormAndTableNames &) const = default;
};

// One organisation a summary report includes.
struct SummaryIncludedHospital {
    qint64 id = 0;
    QString title;

    bool operator==(const SummaryIncludedHospital &) const = default;
};

// What the table fill screen hands back to the form entry screen so that it
// reselects the organisation, form and table it came from.
struct FormDataEntryTableReturn {
    qint64 hospitalId = 0;
    qint64 tableId = 0;
    std::optional<qint64> formId;

    bool operator==(const FormDataEntryTableReturn &) const = default;
};
