/*
 * Reads the figures of one table back from an xlsx book, and names the sheets such books use. The
 * import checks that the layout has a data area, opens the book, looks for the sheet under two
 * names, and then turns the cells of the data area into stored addresses. Failures to read the
 * book or find the sheet come back as a message with ok false, whereas a text cell is only counted
 * and the import goes on.
 */
#include "features/form_transfer/domain/form_table_excel_import.h"

#include "core/utils/app_error.h"
#include "core/utils/number_text.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/xlsx_workbook_reader.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Takes a 0-based column and builds the letters from the right. There is no zero digit, hence the
// minus 1 in each round: 25 gives Z, and 26 starts as 27, yields A, leaves 1, yields A again and
// ends as AA.
QString columnLetters(int column)
{
    QString out;
    int c = column + 1;
    while (c > 0) {
        const int rem = (c - 1) % 26;
        out.prepend(QChar('A' + rem));
        c = (c - 1) / 26;
    }
    return out;
}

} // namespace

QString formWorkbookTableSheetName(const QString &tableName)
{
    return sanitizeExcelWorksheetName(tableName);
}

QString formTableExcelSheetName(const QString &formName, const QString &tableName)
{
    return sanitizeExcelWorksheetName(sanitizeExportFileStem(formName.trimmed(), QStringLiteral("form"), 40)
                                      + sanitizeExportFileStem(tableName.trimmed(), QStringLiteral("table"), 40));
}

FormTableExcelImportResult importFormTableFromXlsxBytes(const QByteArray &bytes, const QString &formName,
                                                        const FormTableLayoutForEntry &layout,
                                                        const QString &tableName)
{
    FormTableExcelImportResult result;
    const int dataColumns = layout.totalColumns - layout.fixedColumns;
    const int dataRows = layout.totalRows - layout.fixedRows;
    if (dataColumns <= 0 || dataRows <= 0) {
        result.message = QStringLiteral("Нет области данных для импорта");
        return result;
    }
    const QString expected = formTableExcelSheetName(formName, tableName);
    std::optional<XlsxWorkbookReader> reader;
    // Only AppError becomes a message; other exceptions pass to the caller.
    try {
        reader.emplace(bytes);
    } catch (const AppError &e) {
        result.message = QStringLiteral("Не удалось прочитать файл Excel: ") + e.message();
        return result;
    }
    const auto findSheet = [&reader](const QString &name) -> const XlsxWorkbookReader::Sheet * {
        for (const auto &s : reader->sheets())
            if (s.name.toUpper() == name.toUpper())
                return &s;
        return nullptr;
    };
    const XlsxWorkbookReader::Sheet *sheet = findSheet(expected);
    // A whole form's workbook names each sheet by its table alone: such a
    // workbook written by this program loads back as well.
    if (!sheet)
        sheet = findSheet(formWorkbookTableSheetName(tableName));
    if (!sheet) {
        QStringList names = reader->sheetNames();
        names.sort();
        result.message = QStringLiteral("Лист «%1» не найден. В книге: %2")
                             .arg(expected, names.isEmpty() ? QStringLiteral("листов нет") : names.join(QStringLiteral(", ")));
        return result;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Cells are visited column by column, so with text in C5 and B9 the notice names B9 as the
    // first.
    for (int i = 0; i < dataColumns; ++i) {
        for (int j = 0; j < dataRows; ++j) {
            const int row = layout.fixedRows + j;
            const int column = layout.fixedColumns + i;
            const auto it = sheet->cells.constFind({row, column});
            if (it == sheet->cells.constEnd())
                continue;
            // Truth values, error values and dates are no figures, and no
            // text the notice should name either.
            const XlsxWorkbookReader::CellKind kind = sheet->kind(row, column);
            if (kind != XlsxWorkbookReader::CellKind::text && kind != XlsxWorkbookReader::CellKind::number)
                continue;
            QString text = it->trimmed();
            // A figure typed as text such as 1 234,5 becomes 1234.5 before it is parsed; a cell of
            // blanks alone counts as empty, not as skipped.
            text.remove(blanks);
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            if (text.isEmpty())
                continue;
            const auto number = numtext::parseDecimal(text);
            if (!number) {
                if (result.skippedCells++ == 0)
                    result.firstSkippedCell = columnLetters(column) + QString::number(row + 1);
                continue;
            }
            // Sheet indexes here are 0-based, while stored addresses begin at 2: with 3 fixed rows
            // and 1 fixed column the first data cell is B4, row 3 and column 1, stored as 3_5.
            // Zeros are left out without being counted as skipped.
            if (std::fabs(*number) > 1e-12)
                result.values.insert(QStringLiteral("%1_%2").arg(column + 2).arg(row + 2), *number);
        }
    }
    result.ok = true;
    return result;
}

QString formTableExcelImportNotice(const FormTableExcelImportResult &result)
{
    QString out = QStringLiteral("Загружено значений: %1").arg(result.values.size());
    if (result.skippedCells > 0)
        out += QStringLiteral(". Пропущено ячеек с текстом: %1 (первая — %2)")
                   .arg(result.skippedCells)
                   .arg(result.firstSkippedCell);
    return out;
}
