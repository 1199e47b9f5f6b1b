#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/table_title_cell.h"

#include <QList>
#include <QString>

// One sheet of a table workbook: grid row r and column c of the table
// (header and side titles included) sit in sheet row r and column c.
struct FormExcelSheetSpec {
    QString sheetName;
    QString titleText; // cell A1, unless a title cell is anchored there
    FormTableLayoutForEntry layout;
    QList<TableTitleCell> titles; // by row, then column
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
