/*
 * Builds Word reports of control violations, and read-only tables as Word or Excel bytes. The
 * violation builders form a chain of overloads: one converts the check results to report lines,
 * the next adds the current time, and the last writes the document. Caller texts are cleaned
 * before they reach a writer, and both read-only builders take their grid from normalizedRows, so
 * the two formats show the same cells. The Word builders turn standard exceptions into a failure
 * text, while the Excel builder lets errors pass once the workbook has been started.
 */
#include "shared/services/export/office_table_documents.h"

#include "core/utils/app_error.h"
#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/xlsx_workbook_writer.h"

#include <chrono>

namespace {

QString failureText(const std::exception &e)
{
    return QStringLiteral("Не удалось сформировать документ: ") + exceptionText(e);
}

} // namespace

ControlViolationReportLine controlViolationReportLine(const FormTableControlViolation &violation)
{
    ControlViolationReportLine line;
    line.isSectionHeader = violation.isSectionHeader;
    line.comment = violation.comment;
    line.digitsRaw = violation.digitsRaw();
    line.notComputed = violation.notComputed;
    line.cycleLabel = violation.cycleLabel;
    return line;
}

DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<FormTableControlViolation> &violations)
{
    QList<ControlViolationReportLine> lines;
    lines.reserve(violations.size());
    for (const FormTableControlViolation &v : violations)
        lines.append(controlViolationReportLine(v));
    return buildControlViolationsDocxBytes(title, lines);
}

// 12345 microseconds are written as ".012345", while 12000 gives just ".012".
QString formatDocumentBuildTime(const QDateTime &localTime, int microseconds)
{
    QString text = localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Clamping keeps both groups at three digits, whatever number is passed in.
    const int micro = std::clamp(microseconds, 0, 999999);
    text += QStringLiteral(".%1").arg(micro / 1000, 3, 10, QChar(u'0'));
    if (micro % 1000 != 0)
        text += QStringLiteral("%1").arg(micro % 1000, 3, 10, QChar(u'0'));
    return text;
}

DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<ControlViolationReportLine> &violations)
{
    // The clock is read once, so the seconds in the date and the separate fraction belong to the
    // same instant. The date keeps whole milliseconds, but its text format stops at seconds, so
    // the fraction is not printed twice.
    const auto now = std::chrono::system_clock::now();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return buildControlViolationsDocxBytes(title, violations, local, int(micros % 1000000));
}

DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<ControlViolationReportLine> &violations,
                                                const QDateTime &localTime, int microseconds)
{
    try {
        // Legacy texts can carry raw control codes (U+0001/U+0002 as line
        // breaks); written unchanged they make a document Word refuses, so
        // this report cleans its texts like the table documents do.
        QList<QStringList> table;
        table.append({QStringLiteral("№"), QStringLiteral("Цифры"), QStringLiteral("Тек."), QStringLiteral("Контроль")});
        int number = 0;
        int notComputed = 0;
        for (const ControlViolationReportLine &line : violations) {
            // A section header fills only the last column and takes no number. Numbering runs on
            // across sections: a header, two lines, another header and one line give 1, 2 and 3.
            if (line.isSectionHeader) {
                table.append({QString(), QString(), QString(), sanitizeOfficeOpenXmlText(line.comment)});
                continue;
            }
            ++number;
            if (line.notComputed)
                ++notComputed;
            // The note above the table explains this prefix to the reader, so the two wordings
            // must stay in step.
            const QString digits = line.notComputed ? QStringLiteral("не вычисл.: ") + line.digitsRaw : line.digitsRaw;
            table.append({QString::number(number), sanitizeOfficeOpenXmlText(digits),
                          sanitizeOfficeOpenXmlText(line.cycleLabel), sanitizeOfficeOpenXmlText(line.comment)});
        }
        DocxDocumentWriter doc;
        doc.addHeading(sanitizeOfficeOpenXmlText(title), 1);
        doc.addParagraph(QStringLiteral("Сформировано: ") + formatDocumentBuildTime(localTime, microseconds));
        // The rows are built before the document because this note, which stands above the table,
        // needs the final count.
        if (notComputed > 0) {
            doc.addParagraph(QStringLiteral("Примечание: ") + QString::number(notComputed)
                             + QStringLiteral(" записей не вычислены. В колонке «Цифры» префикс «не вычисл.» означает сбой расчёта (нет данных таблицы или ссылка вне диапазона), а не обязательно неверные цифры отчёта."));
        }
        doc.addTable(table, true);
        // toBytes runs inside the try, so an error while the document is being finished is also
        // returned as a failure text.
        return {doc.toBytes(), std::nullopt};
    } catch (const std::exception &e) {
        return {std::nullopt, failureText(e)};
    }
}

// The header row is present even when there are no data rows, so the result has rows.size() + 1
// lines.
QList<QStringList> normalizedRows(const QStringList &headers, const QList<QStringList> &rows)
{
    QList<QStringList> grid;
    grid.reserve(rows.size() + 1);
    QStringList head;
    head.reserve(headers.size());
    for (const QString &h : headers)
        head.append(sanitizeOfficeOpenXmlText(h));
    grid.append(head);
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(headers.size());
        // The header count sets the width. With three headers, a row "a", "b" gains an empty third
        // cell, and a row "a", "b", "c", "d" loses "d".
        for (qsizetype j = 0; j < headers.size(); ++j)
            cells.append(j < row.size() ? sanitizeOfficeOpenXmlText(row.at(j)) : QString());
        grid.append(cells);
    }
    return grid;
}

DocxBuildResult buildReadOnlyTableDocxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                            const std::optional<QString> &subtitle, const QString &title)
{
    try {
        const QString cleanTitle = sanitizeOfficeOpenXmlText(title);
        // An absent subtitle and one made of spaces both become empty, and no paragraph is written
        // for them.
        const QString cleanSubtitle = sanitizeOfficeOpenXmlText(subtitle.value_or(QString()).trimmed());
        DocxDocumentWriter doc;
        // The test uses the cleaned title, so a title made only of disallowed characters also gets
        // the default heading.
        doc.addHeading(cleanTitle.isEmpty() ? QStringLiteral("Таблица") : cleanTitle, 1);
        if (!cleanSubtitle.isEmpty())
            doc.addParagraph(cleanSubtitle);
        doc.addTable(normalizedRows(headers, rows), true);
        return {doc.toBytes(), std::nullopt};
    } catch (const std::exception &e) {
        return {std::nullopt, failureText(e)};
    }
}

std::optional<QByteArray> buildReadOnlyTableXlsxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                                      const std::optional<QString> &subtitle, const QString &title)
{
    // The optional lets construction sit in its own try while the writer lives on after it. Only
    // an AppError from starting the workbook becomes an empty result.
    std::optional<XlsxWorkbookWriter> book;
    try {
        book.emplace();
    } catch (const AppError &) {
        return std::nullopt;
    }
    // An empty title gets the default name here; a title that cleaning leaves blank becomes
    // "Sheet1" inside the sanitizer.
    book->addSheet(sanitizeExcelWorksheetName(title.isEmpty() ? QStringLiteral("Таблица") : title));
    book->writeText(0, 0, sanitizeOfficeOpenXmlText(title));
    const QString cleanSubtitle = sanitizeOfficeOpenXmlText(subtitle.value_or(QString()).trimmed());
    // The title occupies row 0. With a subtitle in row 1 the headers go to row 2 and the data
    // starts in row 3; without one both move up by one.
    int row = 1;
    if (!cleanSubtitle.isEmpty()) {
        book->writeText(1, 0, cleanSubtitle);
        row = 2;
    }
    // Values are passed on as text even when they look like numbers.
    for (const QStringList &line : normalizedRows(headers, rows)) {
        for (qsizetype c = 0; c < line.size(); ++c)
            book->writeText(row, int(c), line.at(c));
        ++row;
    }
    return book->finish();
}
