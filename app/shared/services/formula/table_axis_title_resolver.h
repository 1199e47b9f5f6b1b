#pragma once

#include "shared/domain/table_title_cell.h"

#include <QList>
#include <QString>

class LocalDatabase;

// The title chain of a data row (its side-title cells, left to right) or of a
// grid column (its header cells, top to bottom), parts joined by " -> ".
// Several parts split the chain at that separator, so its form is a contract.
class TableAxisTitleResolver {
public:
    static const QString kSeparator;

    explicit TableAxisTitleResolver(LocalDatabase &database) : _database(database) {}

    // Read afresh on every call; a failing statement throws to the caller.
    QString resolveRowTitle(int fixedColumns, int fixedRows, int dataRow, qint64 tableId) const;
    QString resolveColTitle(int fixedRows, int gridColumn, qint64 tableId) const;

    // The title cells the two chains read, for callers that resolve many
    // rows or columns of one table in one go.
    QList<TableTitleCell> loadSideTitleCells(qint64 tableId, int fixedColumns) const;
    QList<TableTitleCell> loadHeaderTitleCells(qint64 tableId, int fixedRows) const;
    // Chains over cells loaded by the two functions above.
    static QString rowTitleFromCells(const QList<TableTitleCell> &sideCells, int fixedColumns, int fixedRows, int dataRow);
    static QString colTitleFromCells(const QList<TableTitleCell> &headerCells, int fixedRows, int gridColumn);

private:
    LocalDatabase &_database;
};
