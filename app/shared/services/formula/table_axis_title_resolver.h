#pragma once

#include <QList>
#include <QString>

class LocalDatabase;

// The title chain of a data row (its side-title cells, left to right) or of a
// grid column (its header cells, top to bottom), parts joined by " -> ".
// Several parts split the chain at that separator, so its form is a contract.
class TableAxisTitleResolver {
public:
    static const QString kSeparator;

    // One title cell of a table's header or side area (1-based grid indices).
    struct TitleCell {
        int rowIndex = 0;
        int colIndex = 0;
        int mergeToRow = 0;
        int mergeToCol = 0;
        QString text;
    };

    explicit TableAxisTitleResolver(LocalDatabase &database) : _database(database) {}

    // Read afresh on every call; a failing statement throws to the caller.
    QString resolveRowTitle(int fixedColumns, int fixedRows, int dataRow, qint64 tableId) const;
    QString resolveColTitle(int fixedRows, int gridColumn, qint64 tableId) const;

    // The title cells the two chains read, for callers that resolve many
    // rows or columns of one table in one go.
    QList<TitleCell> loadSideTitleCells(qint64 tableId, int fixedColumns) const;
    QList<TitleCell> loadHeaderTitleCells(qint64 tableId, int fixedRows) const;
    // Chains over cells loaded by the two functions above.
    static QString rowTitleFromCells(const QList<TitleCell> &sideCells, int fixedColumns, int fixedRows, int dataRow);
    static QString colTitleFromCells(const QList<TitleCell> &headerCells, int fixedRows, int gridColumn);

private:
    LocalDatabase &_database;
};
