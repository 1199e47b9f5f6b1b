#pragma once

#include "features/legacy_import/domain/legacy_catalogue_rows.h"

#include <QHash>
#include <QList>
#include <QVariantList>

class LocalDatabase;

// Every statement the year builder sends to the new year's databases.
namespace legacyyeardb {

// The catalogue build stores rows whose parents the legacy data lacks.
void setForeignKeys(LocalDatabase &database, bool on);

// The rows of one catalogue file, in their order, in one transaction.
void writeCatalogueRows(LocalDatabase &database, const legacycatalogue::CatalogueTable &table,
                        const QList<QVariantList> &rows);

// form id → form name of the forms written so far.
QHash<qint64, QString> readFormNames(LocalDatabase &database);

// Rows changed (0 when the id names no row).
qint64 applyExternalId(LocalDatabase &database, const legacycatalogue::ExternalIdUpdate &update);

// One transaction, statements sent in batches of 500; a later row with the
// same key replaces the earlier one.
void writeCellValues(LocalDatabase &database, const QList<QVariantList> &rows);
void writeSummaryValues(LocalDatabase &database, const QList<QVariantList> &rows);

constexpr int kBatchSize = 500;

} // namespace legacyyeardb
