/*
 * Decides which figures a whole-number table refuses and words the refusals for the user. Both
 * refusedFractions overloads put every figure through the same test, and the label and message
 * functions turn the cells found into text. The report's methods only join labels made beforehand.
 */
#include "shared/domain/whole_number_cells.h"

#include "shared/data/form_table_cell_coordinates.h"

#include <cmath>

namespace {

bool isStorable(double value) { return !(std::fabs(value) < 1e-12); }

// With the float flag off, 18.5 is refused, while 19.0000000001 passes because it lies within 1e-9
// of 19.
bool refuses(bool floatType, double value)
{
    return !floatType && std::isfinite(value) && isStorable(value) && !isWholeFigure(value);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads 0.3.
QString figureText(double value) { return QString::number(value, 'g', 15); }

} // namespace

bool isWholeFigure(double value)
{
    return !std::isfinite(value) || std::fabs(value - std::round(value)) < 1e-9;
}

QList<RefusedFraction> refusedFractions(bool floatType, const QList<CellValueChange> &changes)
{
    QList<RefusedFraction> out;
    if (floatType)
        return out;
    for (const CellValueChange &c : changes)
        if (refuses(floatType, c.value))
            out.append({c.column, c.row, c.value});
    return out;
}

QList<RefusedFraction> refusedFractions(bool floatType, const CellValueMap &values)
{
    QList<RefusedFraction> out;
    if (floatType)
        return out;
    // The key is parsed only for a refused figure; one whose key does not parse is left out.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (refuses(floatType, it.value()))
            if (const auto key = parseCellValueKey(it.key()))
                out.append({key->first, key->second, it.value()});
    return out;
}

QString wholeNumberCellLabel(qint64 column, qint64 row, int fixedRows)
{
    // With 3 fixed rows, stored row 5 and column 4 read «строка 1, графа 3».
    return QStringLiteral("строка %1, графа %2").arg(row - fixedRows - 1).arg(column - 1);
}

QString refusedFractionText(const RefusedFraction &cell, int fixedRows)
{
    return wholeNumberCellLabel(cell.column, cell.row, fixedRows) + QStringLiteral(": ") + figureText(cell.value);
}

QString refusedFractionsMessage(const QList<RefusedFraction> &cells, int fixedRows)
{
    if (cells.isEmpty())
        return QString();
    QString text = QStringLiteral("В этой таблице только целые числа: ") + refusedFractionText(cells.first(), fixedRows);
    // The count includes the cell already named: three refused cells give 3, not 2.
    if (cells.size() > 1)
        text += QStringLiteral(" (дробных значений всего: %1)").arg(cells.size());
    return text;
}

QStringList refusedFractionLabels(bool floatType, int fixedRows, const CellValueMap &values, const QString &prefix)
{
    QStringList out;
    for (const RefusedFraction &cell : refusedFractions(floatType, values))
        out.append(prefix + refusedFractionText(cell, fixedRows));
    return out;
}

QString TransferFileImportReport::refusedCellsText() const
{
    if (refusedCells.isEmpty())
        return QString();
    // The labels go in last, so a percent sign in a prefix is not taken for a placeholder.
    return QStringLiteral("дробные значения (%1): %2").arg(refusedCells.size()).arg(refusedCells.join(QStringLiteral("; ")));
}

QString TransferFileImportReport::refusalText() const
{
    if (refusedCells.isEmpty())
        return QString();
    return QStringLiteral("Не изменены таблицы целых чисел, для которых в файле ") + refusedCellsText();
}
