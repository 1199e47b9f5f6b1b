#pragma once

#include "features/legacy_import/domain/legacy_staging_row_codec.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

// How each table file of the legacy main database becomes rows of a year's
// main.db: which file, which target columns in statement order, and the
// reading of one staging row into the bound values (none: the row is not
// written). Pure: the writing is the year builder's.
namespace legacycatalogue {

using legacyjson::Row;

struct RowContext {
    int position = 0;                   // 0-based position of the row in its file
    const QHash<qint64, QString> *formNames = nullptr; // controls: form id → form name
    qint64 nowMs = 0;                   // summary reports: the time of the build
};

struct CatalogueTable {
    QString file;      // inside ovtmain/
    QString table;     // of main.db
    QStringList columns;
    bool replace = true; // insert-or-replace; false: plain insert
    std::function<std::optional<QVariantList>(const Row &, const RowContext &)> convert;
};

// Every catalogue file in build order, forms first. The controls table
// reads the form names the forms step wrote (RowContext::formNames).
const std::vector<CatalogueTable> &catalogueTables();
const CatalogueTable &catalogueTable(const QString &table);

// "sum" or "cnt" from the legacy type value.
QString calcTypeFromLegacy(const Json *value);
// The organisation ids of a summary report's "include" text as a compact,
// sorted JSON array without repeats ("[1,3,5]").
QString parseIncludeAdministration(const QString &include);

// One cell value of a data file: hospital_id, year, table_id, column, row,
// data. dataYear is the year of a row that carries none.
QVariantList dataRowValues(const Row &row, int dataYear);
// summary_report_id, report_id (0), year, table_id, column, row, data.
QVariantList summaryRowValues(const Row &row, int dataYear);

// The external id update of administrationExt.json: none when the row is
// skipped.
struct ExternalIdUpdate {
    qint64 id = 0;
    QString externalId;
    bool summaryReport = false;
};
std::optional<ExternalIdUpdate> externalIdUpdate(const Row &row);

// The number N of a level data file "sub_<N>.json"; none for any other name.
std::optional<int> levelFileNumber(const QString &fileName);

} // namespace legacycatalogue
