#pragma once

#include "features/form_transfer/domain/form_excel_sheet_records.h"

#include <QByteArray>
#include <optional>

// The table workbook writer: each sheet reproduces a table's grid with its
// title cells, merges, fonts, column widths, row heights and values, all
// framed by thin borders. None when there is nothing to write.
std::optional<QByteArray> buildFormExcelWorkbookBytes(const QList<FormExcelSheetSpec> &specs);
std::optional<QByteArray> buildFormTableExcelBytes(const CellValueMap &values, bool floatType,
                                                   const FormTableLayoutForEntry &layout, const QString &titleText,
                                                   const QString &sheetName, const QList<TableTitleCell> &titles);
// Sheet column width from a stored width: (w − 3.75) / 5.25 rounded half
// away from zero, clamped to 1..255.
int formExcelColumnWidth(double storedWidth);
