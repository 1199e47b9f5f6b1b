#include "shared/domain/whole_number_cells.h"

#include "shared/data/form_table_cell_coordinates.h"

#include <cmath>

namespace {

bool isStorable(double value) { return !(std::fabs(value) < 1e-12); }

bool refuses(bool floatType, double value)
{
    return !floatType && std::isfinite(value) && isStorable(value) && !isWholeFigure(value);
}

QString figureText(double value) { return QString::number(value, 'g', 15); }

// The report names the first few; a file of thousands would fill the screen.
constexpr qsizetype kNamedInReport = 5;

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
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (refuses(floatType, it.value()))
            if (const auto key = parseCellValueKey(it.key()))
                out.append({key->first, key->second, it.value()});
    return out;
}

QString wholeNumberCellLabel(qint64 column, qint64 row, int fixedRows)
{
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
    if (cells.size() > 1)
        text += QStringLiteral(" (дробных значений всего: %1)").arg(cells.size());
    return text;
}

void dropRefusedFractions(bool floatType, int fixedRows, CellValueMap &values, QStringList &refused,
                          const QString &prefix)
{
    for (const RefusedFraction &cell : refusedFractions(floatType, values)) {
        values.remove(cellValueKey(cell.column, cell.row));
        refused.append(prefix + refusedFractionText(cell, fixedRows));
    }
}

QString TransferFileImportReport::refusalText() const
{
    if (refusedCells.isEmpty())
        return QString();
    QStringList named = refusedCells.mid(0, kNamedInReport);
    if (refusedCells.size() > kNamedInReport)
        named.append(QStringLiteral("…"));
    return QStringLiteral("Не загружены дробные значения в таблицах целых чисел (%1): %2")
        .arg(refusedCells.size())
        .arg(named.join(QStringLiteral("; ")));
}
