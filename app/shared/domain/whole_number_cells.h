#pragma once

// The one rule for figures of a whole-number table (float flag off), kept by
// the store on every road in: typing, paste, Excel, transfer files and the
// server's writes. A fraction there would be stored as it came, summed and
// checked as such, and shown and printed rounded: the table would say 19
// while its totals add 18.5. Such a figure is refused with its cell named.

#include "shared/data/cell_value_map.h"

#include <QList>
#include <QString>
#include <QStringList>

// Whole within the margin typing allows (a figure read from text may miss
// its whole number by a rounding step). Values that are not finite are left
// to the store's own refusal.
bool isWholeFigure(double value);

// A figure a whole-number table refuses, at its stored column and row.
struct RefusedFraction {
    qint64 column = 0;
    qint64 row = 0;
    double value = 0.0;
    bool operator==(const RefusedFraction &) const = default;
};

// The figures of changes that a table of this float flag refuses (zeros,
// which delete, are never refused).
QList<RefusedFraction> refusedFractions(bool floatType, const QList<CellValueChange> &changes);
QList<RefusedFraction> refusedFractions(bool floatType, const CellValueMap &values);

// The cell as its table's controls name it: the data row ("строка") and the
// grid column ("графа"), «строка 1, графа 3».
QString wholeNumberCellLabel(qint64 column, qint64 row, int fixedRows);
// «строка 1, графа 3: 18.5»
QString refusedFractionText(const RefusedFraction &cell, int fixedRows);

// The failure of a write that brings fractions to a whole-number table:
// «В этой таблице только целые числа: строка 1, графа 3: 18.5» and, for more
// than one, how many others.
QString refusedFractionsMessage(const QList<RefusedFraction> &cells, int fixedRows);

// The cells of a file's figures that a table of this float flag refuses,
// each labelled (prefix: the table's name in a file of many tables). A load
// that brings even one of them leaves the table as it was: half a table
// stored would pass for the file's.
QStringList refusedFractionLabels(bool floatType, int fixedRows, const CellValueMap &values,
                                  const QString &prefix = QString());

// What a transfer-file load stored and refused.
struct TransferFileImportReport {
    // Tables stored.
    int tables = 0;
    // The fractions brought to whole-number tables, each labelled; their
    // tables were left as they were.
    QStringList refusedCells;
    // «дробные значения (2): строка 1, графа 3: 18.5; строка 2, графа 3:
    // 0.5», every cell named; empty when none was refused.
    QString refusedCellsText() const;
    // «Не изменены таблицы целых чисел, для которых в файле дробные
    // значения (1): (1000), строка 1, графа 3: 18.5», for a load of several
    // tables; empty when none was refused.
    QString refusalText() const;
    bool operator==(const TransferFileImportReport &) const = default;
};
