#pragma once

#include <QMap>
#include <QString>

// Stored cell values of one table: "<column>_<row>" (the stored column and
// row, grid index plus one) to the value.
using CellValueMap = QMap<QString, double>;

// One edit of a batch; a value of magnitude below 1e-12 removes the cell.
struct CellValueChange {
    qint64 column = 0;
    qint64 row = 0;
    double value = 0.0;

    bool operator==(const CellValueChange &) const = default;
};
