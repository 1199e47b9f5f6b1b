#pragma once

#include <QString>

// One title cell of a table's header or side area (a row of `table_titles`):
// the anchor of its block and the last row and column the block is merged
// to, 1-based grid indices, with its text and look. The catalogue, the .frs
// files, the Excel export and the title chains all read cells in this form.
struct TableTitleCell {
    qint64 tableId = 0;
    qint64 rowIndex = 0;
    qint64 colIndex = 0;
    qint64 mergeToRow = 0;
    qint64 mergeToCol = 0;
    QString fontName{};
    qint64 fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    QString alignVertical = QStringLiteral("T");
    QString alignHorizontal = QStringLiteral("L");
    qint64 orientation = 0;
    qint64 indent = 0;
    QString text{};

    bool operator==(const TableTitleCell &) const = default;
};

// A title cell as the title editors write it: its text and look. The cell it
// goes to (and the block it is merged to) comes with the call, so its own
// position fields are not read.
using TableTitleStyle = TableTitleCell;
