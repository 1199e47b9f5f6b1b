#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Stored cell values of one table: "<column>_<row>" (the stored column and
// row, grid index plus one) to the value.
using CellValueMap = QMap<QString, double>;

// One stored cell as the store reads it: stored column and row, its value.
struct StoredCell {
    qint64 column = 0;
    qint64 row = 0;
    double value = 0.0;

    bool operator==(const StoredCell &) const = default;
};

// The stored cells of one table, one entry a cell, in the store's order: what
// opening a table reads, sends and places, with no text key per cell.
using StoredCells = QList<StoredCell>;

// The same cells keyed as a CellValueMap (a later entry of a cell wins).
inline CellValueMap cellValueMapOf(const StoredCells &cells)
{
    CellValueMap out;
    for (const StoredCell &c : cells)
        out.insert(QString::number(c.column) + QLatin1Char('_') + QString::number(c.row), c.value);
    return out;
}

// One edit of a batch; a value of magnitude below 1e-12 removes the cell.
struct CellValueChange {
    qint64 column = 0;
    qint64 row = 0;
    double value = 0.0;

    bool operator==(const CellValueChange &) const = default;
};
