#pragma once

// What the remote transfer store reads of other groups' answers: the table
// a look-up found, the forms of "/report-forms" and the tables of a form
// (reading rules: shared/data/json_support.h).

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

// The "tableId" of "/form-data-entry/tables/lookup" (lenient).
std::optional<qint64> tableIdFromLookupAnswer(const Json &answer);

// A form or a table by id and its trimmed name ("formName", "tableName").
struct TransferCatalogItem {
    qint64 id = 0;
    QString name;

    bool operator==(const TransferCatalogItem &) const = default;
};
// The "forms" of "/report-forms" and the "tables" of
// "/report-forms/<id>/tables"; elements that are not objects are skipped, a
// name that is not a text fails.
QList<TransferCatalogItem> transferFormsFromAnswer(const Json &answer);
QList<TransferCatalogItem> transferTablesFromAnswer(const Json &answer);

// The routes of other groups the remote store reads.
namespace form_data_transfer_paths {
QString tableLookup();
QString reportForms();
QString reportFormTables(qint64 formId);
} // namespace form_data_transfer_paths
