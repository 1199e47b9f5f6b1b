#pragma once

#include "features/form_data_entry/data/cell_value_map.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QString>

// One title cell as a table workbook shows it; 1-based grid indices.
struct FormExcelTitleCell {
    qint64 rowIndex = 0;
    qint64 colIndex = 0;
    qint64 mergeToRow = 0;
    qint64 mergeToCol = 0;
    QString text;
    QString alignHorizontal = QStringLiteral("L");
    QString alignVertical = QStringLiteral("T");
    QString fontName;
    qint64 fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    qint64 orientation = 0;

    bool operator==(const FormExcelTitleCell &) const = default;
};

// One sheet of a table workbook: grid row r and column c of the table
// (header and side titles included) sit in sheet row r and column c.
struct FormExcelSheetSpec {
    QString sheetName;
    QString titleText; // cell A1, unless a title cell is anchored there
    FormTableLayoutForEntry layout;
    QList<FormExcelTitleCell> titles; // by row, then column
    CellValueMap values;               // stored addresses "<column>_<row>"
    bool floatType = false;
};

// One organisation's (or summary report's) workbook of a per-unit export.
struct FormExcelUnitWorkbook {
    qint64 unitId = 0;
    QString fileStem;
    QByteArray bytes;
};

// One organisation or summary report of a per-unit export.
struct FormExcelIncomingUnit {
    qint64 id = 0;
    QString title;
};
