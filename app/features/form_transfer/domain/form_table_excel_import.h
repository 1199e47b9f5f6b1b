#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QByteArray>
#include <QString>

// The data area of a table read back from its one-table workbook.
struct FormTableExcelImportResult {
    bool ok = false;
    CellValueMap values;  // stored addresses, magnitudes above 1e-12 only
    QString message;      // the failure, when not ok
    int skippedCells = 0; // text cells of the data area that hold no number
    QString firstSkippedCell; // its A1 address
};

// The sheet «<form stem><table stem>» (found without regard to case), else
// the sheet a whole form's workbook names after the table alone; grid
// cell (r, c) is sheet cell (r, c). The workbook is read whole first, so a
// damaged file never yields part of a table.
FormTableExcelImportResult importFormTableFromXlsxBytes(const QByteArray &bytes, const QString &formName,
                                                        const FormTableLayoutForEntry &layout,
                                                        const QString &tableName);

// The sheet name of a table's one-table workbook.
QString formTableExcelSheetName(const QString &formName, const QString &tableName);
// The sheet name of a table in a whole form's workbook (its first sheet of that name).
QString formWorkbookTableSheetName(const QString &tableName);

// «Загружено значений: 12», with the skipped cells named when there were any.
QString formTableExcelImportNotice(const FormTableExcelImportResult &result);
