/*
 * Plain value rows whose defaulted equality compares every field, so whole lists can be compared
 * too. Only the form row carries its sort key; the other lists rely on the order they were built
 * in.
 */
#pragma once

#include <QString>

// The rows of the calculated forms screen's three lists.
struct CalculatedFormsFormRow {
    qint64 id = 0;
    QString formName;
    QString title;
    qint64 sort = 0;

    bool operator==(const CalculatedFormsFormRow &) const = default;
};

struct CalculatedFormsSummaryRow {
    qint64 id = 0;
    QString title;

    bool operator==(const CalculatedFormsSummaryRow &) const = default;
};

struct CalculatedFormsTableRow {
    qint64 id = 0;
    QString tableName;
    QString title;

    bool operator==(const CalculatedFormsTableRow &) const = default;
};
