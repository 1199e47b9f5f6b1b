#pragma once

#include "shared/data/form_data_catalog_records.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One form of a forms-and-tables tree, with its tables once they are loaded
// (until then the form shows an arrow and asks for them when opened).
struct FormTablesTreeForm {
    qint64 id = 0;
    QString title;
    struct Table {
        qint64 id = 0;
        QString title;
    };
    std::optional<QList<Table>> tables;
};

// The forms a user enters figures into, as the form entry and the summary
// forms screens show them: calculated forms left out (they are filled by
// their calculation), by sort then id, each titled "<form> - <title>", with
// the tables `loaded` gives (none: not loaded yet) ordered by name as plain
// text, upper case before lower, each titled "<table> <title>".
QList<FormTablesTreeForm> enteredFormTablesTreeForms(
    const QList<FormDataFormSummary> &forms,
    const std::function<std::optional<QList<FormDataTableSummary>>(qint64 formId)> &loaded);
