/*
 * Writes and reads the text key of a data cell; the key puts the row first, while DataGridIndices
 * puts the column first.
 */
#include "shared/domain/cell_index_mapping.h"

namespace {

std::optional<int> readNonNegative(QStringView text)
{
    // Nine digits at most keep the value within int, so the loop below needs no overflow check.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString controlHighlightCellKey(int dataRow, int dataColumn)
{
    return QString::number(dataRow) + QStringLiteral("_c") + QString::number(dataColumn);
}

std::optional<DataGridIndices> dataGridIndicesFromControlHighlightKey(const QString &key)
{
    // The first "_c" splits the key; a second one lands in the column part and is refused there as
    // a non-digit.
    const qsizetype at = key.indexOf(QStringLiteral("_c"));
    if (at < 1)
        return std::nullopt;
    const auto row = readNonNegative(QStringView(key).left(at));
    const auto column = readNonNegative(QStringView(key).mid(at + 2));
    if (!row || !column)
        return std::nullopt;
    return DataGridIndices{*column, *row};
}
