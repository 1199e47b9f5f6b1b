/*
 * Renders a methodology's matrix as text rows, as a workbook and as a Word document. The text rows
 * are the common base: the document takes them whole, while the workbook takes its labels and
 * blanks from them and reads its figures again from the values, so that they stay numeric. Both
 * exports refuse axes without a display row or column before they start writing. Text passes
 * through the Office XML cleaner on its way into cells, heading and scope.
 */
#include "features/indicators/domain/indicators_matrix_export.h"

#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/office_table_documents.h"
#include "shared/services/export/xlsx_workbook_writer.h"

#include <chrono>
#include <cmath>

// The first line and the first entry of each line are labels, so the value at line r, entry c
// belongs to dataRows[r - 1] and dataColumns[c - 1]. The workbook export depends on this offset.
QList<QStringList> indicatorsMatrixTextRows(const MethodologyAxesForDisplay &axes,
                                            const QMap<QString, std::optional<double>> &values)
{
    QList<QStringList> rows;
    QStringList header{axes.cornerLabel};
    for (const IndicatorAxisTitle &c : axes.dataColumns)
        header.append(methodologyAxisHeaderLabel(c, false));
    rows.append(header);
    for (const IndicatorAxisTitle &r : axes.dataRows) {
        QStringList line{methodologyAxisHeaderLabel(r, true)};
        for (const IndicatorAxisTitle &c : axes.dataColumns)
            line.append(indicatorValueText(
                values.value(QString::number(r.axisIndex) + QLatin1Char('_') + QString::number(c.axisIndex))));
        rows.append(line);
    }
    return rows;
}

std::optional<double> indicatorExportNumber(const std::optional<double> &value)
{
    // Infinity and NaN are dropped here, before the rounding test, since infinity equals its own
    // rounding and would pass as a whole number.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    if (*value == std::round(*value))
        return *value;
    // The same figure as the value text: two decimals, a tie away from zero.
    return indicatorValueText(value).toDouble();
}

std::optional<QByteArray> buildIndicatorsMatrixExcelBytes(const MethodologyAxesForDisplay &axes, const QString &stem,
                                                          const QMap<QString, std::optional<double>> &values)
{
    if (axes.dataRows.isEmpty() || axes.dataColumns.isEmpty())
        return std::nullopt;
    XlsxWorkbookWriter writer;
    writer.addSheet(sanitizeExcelWorksheetName(sanitizeExportFileStem(stem, QStringLiteral("pokazateli"), 24)));
    const QList<QStringList> rows = indicatorsMatrixTextRows(axes, values);
    // Row 0 and column 0 hold labels and have no value to look up; the test on them also keeps the
    // r - 1 and c - 1 indexes from going below zero.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            // Figures stay numbers (Excel sums and sorts them), shown with
            // the decimals the screen shows: none for a whole number, else two.
            const std::optional<double> value =
                r == 0 || c == 0 ? std::nullopt
                                 : indicatorExportNumber(values.value(QString::number(axes.dataRows[r - 1].axisIndex)
                                                                      + QLatin1Char('_')
                                                                      + QString::number(axes.dataColumns[c - 1].axisIndex)));
            // Labels, missing values and non-finite ones fall to the text branch, which writes
            // what the text grid has at the same position.
            if (value)
                writer.writeNumber(int(r), int(c), *value,
                                   *value == std::round(*value) ? QStringLiteral("0") : QStringLiteral("0.00"));
            else
                writer.writeText(int(r), int(c), sanitizeOfficeOpenXmlText(rows[r][c]));
        }
    }
    return writer.finish();
}

// The build time comes in as arguments, so the clock is read only in the overload below. Each
// return sets exactly one of bytes and message; a std::exception thrown while the document is
// built is turned into the message and does not reach the caller.
IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values,
                                                    const QDateTime &localTime, int microseconds,
                                                    const QString &scope)
{
    if (axes.dataRows.isEmpty() || axes.dataColumns.isEmpty())
        return {std::nullopt, QStringLiteral("Нет данных для выгрузки")};
    try {
        QList<QStringList> rows = indicatorsMatrixTextRows(axes, values);
        for (QStringList &row : rows)
            for (QString &cell : row)
                cell = sanitizeOfficeOpenXmlText(cell);
        DocxDocumentWriter doc;
        doc.addHeading(sanitizeOfficeOpenXmlText(title), 1);
        // A scope of nothing but whitespace counts as empty and adds no paragraph.
        if (!scope.trimmed().isEmpty())
            doc.addParagraph(sanitizeOfficeOpenXmlText(scope.trimmed()));
        doc.addParagraph(QStringLiteral("Сформировано: ") + formatDocumentBuildTime(localTime, microseconds));
        doc.addTable(rows, true);
        return {doc.toBytes(), std::nullopt};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values,
                                                    const QString &scope)
{
    const auto now = std::chrono::system_clock::now();
    // Keeps only the part within the second, 0 to 999999: 12345678 microseconds since the epoch
    // give 345678. The remainder also fits the int parameter, which the full count would not.
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    return buildIndicatorsMatrixDocxBytes(title, axes, values, QDateTime::currentDateTime(), int(micro), scope);
}
