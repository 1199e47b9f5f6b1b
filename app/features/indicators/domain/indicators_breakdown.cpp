/*
 * Turns one computed matrix per organisation into a text table that splits a cell, a row or a
 * column of the methodology. The builder checks that the axes and the index its kind needs are
 * there, sets the title and headers, then fills the lines, pairing hospitalIds with matrices by
 * position. Headers and lines walk the same axis list, which keeps their columns aligned. An error
 * in one matrix shows up as text in that organisation's line and leaves the other lines as they
 * are.
 */
#include "features/indicators/domain/indicators_breakdown.h"

namespace {

const QString kDash = QString(QChar(0x2014));

QString rowLabel(const MethodologyAxesForDisplay &axes, qint64 index)
{
    for (const IndicatorAxisTitle &t : axes.dataRows)
        if (t.axisIndex == index)
            return methodologyAxisHeaderLabel(t, true);
    return QStringLiteral("Стр ") + QString::number(index);
}

QString columnLabel(const MethodologyAxesForDisplay &axes, qint64 index)
{
    for (const IndicatorAxisTitle &t : axes.dataColumns)
        if (t.axisIndex == index)
            return methodologyAxisHeaderLabel(t, false);
    return QStringLiteral("Гр ") + QString::number(index);
}

// Row 3, column 2 is looked up as "3_2". A key absent from the map gives an empty optional and so
// an empty text, the same as a stored none.
QString valueAt(const IndicatorComputedMatrix &m, qint64 row, qint64 column)
{
    return indicatorValueText(m.values.value(QString::number(row) + QLatin1Char('_') + QString::number(column)));
}

} // namespace

std::optional<IndicatorsLpuBreakdownTable> buildIndicatorsBreakdownTable(
    IndicatorsOutputBreakdownKind kind, std::optional<qint64> rowAxis, std::optional<qint64> columnAxis,
    const MethodologyAxesForDisplay &axes, const QList<qint64> &hospitalIds, const QHash<qint64, QString> &titles,
    const QList<IndicatorComputedMatrix> &matrices)
{
    if (axes.dataRows.isEmpty() || axes.dataColumns.isEmpty())
        return std::nullopt;
    // A row split needs only rowAxis, a column split only columnAxis, a cell both. The
    // dereferences in the cases below rely on this check.
    const bool needsRow = kind != IndicatorsOutputBreakdownKind::column;
    const bool needsColumn = kind != IndicatorsOutputBreakdownKind::row;
    if ((needsRow && !rowAxis) || (needsColumn && !columnAxis))
        return std::nullopt;

    IndicatorsLpuBreakdownTable table;
    switch (kind) {
    case IndicatorsOutputBreakdownKind::cell:
        table.title = QStringLiteral("Разбивка: ") + rowLabel(axes, *rowAxis) + QStringLiteral(" × ")
                      + columnLabel(axes, *columnAxis);
        table.headers = {QStringLiteral("ЛПУ"), QStringLiteral("Значение")};
        break;
    case IndicatorsOutputBreakdownKind::row:
        table.title = QStringLiteral("Строка: ") + rowLabel(axes, *rowAxis);
        table.headers = {QStringLiteral("ЛПУ")};
        for (const IndicatorAxisTitle &c : axes.dataColumns)
            table.headers.append(methodologyAxisHeaderLabel(c, false));
        table.headers.append(QStringLiteral("Примечание"));
        break;
    case IndicatorsOutputBreakdownKind::column:
        table.title = QStringLiteral("Графа: ") + columnLabel(axes, *columnAxis);
        table.headers = {QStringLiteral("ЛПУ")};
        for (const IndicatorAxisTitle &r : axes.dataRows)
            table.headers.append(methodologyAxisHeaderLabel(r, true));
        table.headers.append(QStringLiteral("Примечание"));
        break;
    }

    for (qsizetype i = 0; i < hospitalIds.size(); ++i) {
        const qint64 id = hospitalIds[i];
        const QString name = titles.contains(id) ? titles.value(id) : QStringLiteral("id ") + QString::number(id);
        // Stands in when matrices is shorter than hospitalIds: with 3 ids and 2 matrices the third
        // line has its name and blank values.
        static const IndicatorComputedMatrix kNone;
        const IndicatorComputedMatrix &m = i < matrices.size() ? matrices.at(i) : kNone;
        QStringList line{name};
        switch (kind) {
        case IndicatorsOutputBreakdownKind::cell:
            // This kind has no note column, so the error takes the place of the value.
            line.append(m.hasError() ? *m.error : valueAt(m, *rowAxis, *columnAxis));
            break;
        case IndicatorsOutputBreakdownKind::row:
            // On an error a dash fills each value column and the reason goes into the note, so a
            // failed matrix differs from one whose values are merely empty.
            for (const IndicatorAxisTitle &c : axes.dataColumns)
                line.append(m.hasError() ? kDash : valueAt(m, *rowAxis, c.axisIndex));
            line.append(m.hasError() ? *m.error : QString());
            break;
        case IndicatorsOutputBreakdownKind::column:
            for (const IndicatorAxisTitle &r : axes.dataRows)
                line.append(m.hasError() ? kDash : valueAt(m, r.axisIndex, *columnAxis));
            line.append(m.hasError() ? *m.error : QString());
            break;
        }
        table.rows.append(line);
    }
    return table;
}
