#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Writes a workbook of text and number cells through libxlsxwriter. The library writes
// only to a path, so the workbook goes to a private temporary file whose
// bytes are read back and which is then removed.
class XlsxWorkbookWriter {
public:
    XlsxWorkbookWriter();
    ~XlsxWorkbookWriter();
    XlsxWorkbookWriter(const XlsxWorkbookWriter &) = delete;
    XlsxWorkbookWriter &operator=(const XlsxWorkbookWriter &) = delete;

    // Adds a sheet and makes it the one writeText targets; the name must be a
    // valid sheet name (sanitizeExcelWorksheetName). Throws AppError.
    void addSheet(const QString &name);
    // Row and column from 0. Texts must be free of XML-forbidden characters.
    void writeText(int row, int column, const QString &text);
    // A numeric cell shown with the number format (as "0" or "0.00"); the
    // formats are made once per workbook.
    void writeNumber(int row, int column, double value, const QString &numberFormat);
    // Optional widths in characters (libxlsxwriter's unit).
    void setColumnWidth(int column, double width);

    // Closes the workbook and answers its bytes; the writer is spent after it.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
