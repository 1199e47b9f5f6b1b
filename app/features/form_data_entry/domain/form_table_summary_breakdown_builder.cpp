/*
 * Builds the table and title of a breakdown that shows how included organisations contribute to a
 * summary cell, row or column. coordsFor turns the selection into value coordinates with headers,
 * and buildSummaryLpuBreakdown reads those same coordinates for each organisation and for the
 * totals, so every line has the same columns. The title is made separately, from the table's own
 * heading texts.
 */
#include "features/form_data_entry/domain/form_table_summary_breakdown_builder.h"

#include "core/utils/number_text.h"
#include "shared/data/form_table_cell_coordinates.h"

#include <QStringList>
#include <algorithm>

namespace {

QString joinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(separator);
}

QString shownValue(const CellValueMap &values, const QString &key, bool floatType)
{
    const auto it = values.constFind(key);
    // A value that is not stored shows as blank, whereas a stored zero is printed, so the two can
    // be told apart.
    if (it == values.cend())
        return QString();
    return numtext::fixedDecimals(it.value(), floatType ? 2 : 0);
}

} // namespace

int FormTableSummaryBreakdownBuilder::dataColumnCount(const FormTableLayoutForEntry &layout)
{
    // A layout with more fixed columns than columns in total gives 0, so loops over the count
    // simply do not run.
    return std::max(0, layout.totalColumns - layout.fixedColumns);
}

int FormTableSummaryBreakdownBuilder::dataRowCount(const FormTableLayoutForEntry &layout)
{
    return std::max(0, layout.totalRows - layout.fixedRows);
}

// Takes zero-based data positions. The stored coordinates are one higher than the 1-based grid
// numbers: with two fixed columns, data column 0 is grid column 3, stored as 4 and headed "3". The
// selected position is not checked against the layout.
QList<SummaryBreakdownCoord> FormTableSummaryBreakdownBuilder::coordsFor(int c, int r,
                                                                          FormTableSummaryBreakdownKind kind,
                                                                          const FormTableLayoutForEntry &layout)
{
    const int fc = layout.fixedColumns;
    const int fr = layout.fixedRows;
    QList<SummaryBreakdownCoord> out;
    switch (kind) {
    case FormTableSummaryBreakdownKind::cell:
        out.append({fc + c + 2, fr + r + 2, QString::number(fc + c + 1)});
        break;
    case FormTableSummaryBreakdownKind::row:
        // Only the column varies here; the row argument picks the line and the column argument is
        // ignored.
        for (int i = 0; i < dataColumnCount(layout); ++i)
            out.append({fc + i + 2, fr + r + 2, QString::number(fc + i + 1)});
        break;
    case FormTableSummaryBreakdownKind::column:
        // Headers number the data rows from 1 without the fixed rows, while the stored row still
        // includes them: with three fixed rows, the first is headed "1" and stored as 5.
        for (int i = 0; i < dataRowCount(layout); ++i)
            out.append({fc + c + 2, fr + i + 2, QString::number(i + 1)});
        break;
    }
    return out;
}

FormTableSummaryBreakdownTable FormTableSummaryBreakdownBuilder::buildSummaryLpuBreakdown(
    int dataColumn, int dataRow, const QList<SummaryIncludedHospital> &hospitals, FormTableSummaryBreakdownKind kind,
    const FormTableLayoutForEntry &layout, const CellValueMap &summaryValues, const QString &title,
    const QMap<qint64, CellValueMap> &valuesByHospital)
{
    const QList<SummaryBreakdownCoord> coords = coordsFor(dataColumn, dataRow, kind, layout);
    FormTableSummaryBreakdownTable table;
    table.title = title;
    table.columnHeaders.append(QStringLiteral("Подразделение"));
    for (const SummaryBreakdownCoord &c : coords)
        table.columnHeaders.append(c.header);
    // Static so that the reference taken in the loop has something lasting to bind to when an
    // organisation has no values.
    static const CellValueMap kNone;
    // Lines follow the order of the given list, and an organisation without values still gets its
    // line, with blank cells.
    for (const SummaryIncludedHospital &h : hospitals) {
        const auto it = valuesByHospital.constFind(h.id);
        const CellValueMap &values = it == valuesByHospital.cend() ? kNone : it.value();
        QStringList line{h.title};
        for (const SummaryBreakdownCoord &c : coords)
            line.append(shownValue(values, cellValueKey(c.dbCol, c.dbRow), layout.floatType));
        table.dataRows.append(line);
    }
    // The totals come from the stored summary values, not from adding up the lines above, so they
    // can differ from the visible sum.
    QStringList total{QStringLiteral("Всего")};
    for (const SummaryBreakdownCoord &c : coords)
        total.append(shownValue(summaryValues, cellValueKey(c.dbCol, c.dbRow), layout.floatType));
    table.dataRows.append(total);
    return table;
}

QString FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(const QString &formName, int dataColumn,
                                                                      int dataRow, FormTableSummaryBreakdownKind kind,
                                                                      const FormTableLayoutForEntry &layout,
                                                                      const QString &tableName)
{
    // Heading texts are looked up by 1-based grid position, one less than the stored value
    // coordinates: data row 0 under three fixed rows is grid row 4.
    const int gridRow = dataRow + layout.fixedRows + 1;
    const int gridColumn = dataColumn + layout.fixedColumns + 1;
    QStringList side;
    // The fixed columns of the selected row hold its side headings, read from left to right; the
    // fixed rows above the column supply the top headings in the same way.
    for (int i = 1; i <= layout.fixedColumns; ++i)
        side.append(FormTableLayoutForEntry::normalizeTitleText(
            layout.storedTitleText(gridRow, i)));
    QStringList top;
    for (int i = 1; i <= layout.fixedRows; ++i)
        top.append(FormTableLayoutForEntry::normalizeTitleText(
            layout.storedTitleText(i, gridColumn)));
    const QString sideText = joinNonEmpty(side, QStringLiteral(": "));
    const QString topText = joinNonEmpty(top, QStringLiteral(": "));
    const QString head = joinNonEmpty({formName, tableName}, QStringLiteral(" — "));
    QString label;
    switch (kind) {
    case FormTableSummaryBreakdownKind::column:
        // Without heading text the grid number stands in: data column 0 after two fixed columns
        // gives «Графа 3».
        label = topText.isEmpty() ? QStringLiteral("Графа ") + QString::number(gridColumn) : topText;
        break;
    case FormTableSummaryBreakdownKind::row:
        label = sideText.isEmpty() ? QStringLiteral("Строка ") + QString::number(gridRow) : sideText;
        break;
    case FormTableSummaryBreakdownKind::cell:
        // A cell has no numbered substitute, so its label may be empty, and then the title is just
        // the form and table names.
        label = joinNonEmpty({sideText, topText}, QStringLiteral(" — "));
        break;
    }
    if (head.isEmpty())
        return label;
    return label.isEmpty() ? head : head + QStringLiteral(" — ") + label;
}
