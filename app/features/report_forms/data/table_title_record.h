#pragma once

#include <QString>

// One title cell of a table's header or side area (a row of `table_titles`):
// the anchor and the last row and column of its merged block, 1-based grid
// indices.
struct TableTitleRecord {
    qint64 tableId = 0;
    qint64 rowIndex = 0;
    qint64 colIndex = 0;
    qint64 mergeToRow = 0;
    qint64 mergeToCol = 0;
    QString fontName;
    qint64 fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    QString alignVertical = QStringLiteral("T");
    QString alignHorizontal = QStringLiteral("L");
    qint64 orientation = 0;
    qint64 indent = 0;
    QString text;

    bool operator==(const TableTitleRecord &) const = default;
};
