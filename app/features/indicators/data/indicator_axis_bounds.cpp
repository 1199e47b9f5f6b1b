/*
 * Checks axis indices and formula cell positions against the shift offset. The is-functions only
 * answer; the require-functions throw through refuse at the first value out of range, so nothing
 * after them runs with a bad index.
 */
#include "features/indicators/data/indicator_axis_bounds.h"

#include "core/utils/app_error.h"

#include <QString>

namespace indicator_axis_bounds {

namespace {

[[noreturn]] void refuse(const char *name, const QString &message, qint64 value)
{
    throw AppError::invalidArgument(QString::fromLatin1(name), message, QString::number(value));
}

void requireBelowOffset(const char *name, const QString &what, qint64 value)
{
    // The offset itself is already refused: 999,999 passes, 1,000,000 does not.
    if (value >= kShiftOffset)
        refuse(name, QStringLiteral("%1 должен быть меньше %2").arg(what).arg(kShiftOffset), value);
}

void requireDataAxisIndex(qint64 axisIndex, const QString &headerRefusal)
{
    // Index 0 and negative indices share the caller's message, which differs between insertion and
    // deletion.
    if (axisIndex < 1)
        refuse("axisIndex", headerRefusal, axisIndex);
    requireBelowOffset("axisIndex", QStringLiteral("Индекс оси"), axisIndex);
}

} // namespace

bool isTitleAxisIndex(qint64 axisIndex)
{
    return axisIndex >= 0 && axisIndex < kShiftOffset;
}

bool isFormulaRow(qint64 row)
{
    return row >= 0 && row < kShiftOffset;
}

bool isFormulaColumn(qint64 column)
{
    // There is no lower bound here: column -3 is accepted, while row -3 is not.
    return column < kShiftOffset;
}

void requireTitleAxisIndex(qint64 axisIndex)
{
    if (axisIndex < 0)
        refuse("axisIndex", QStringLiteral("Индекс оси не может быть отрицательным"), axisIndex);
    requireBelowOffset("axisIndex", QStringLiteral("Индекс оси"), axisIndex);
}

void requireFormulaCell(qint64 row, qint64 column)
{
    // The row is checked before the column, so when both are out of range the error names the row.
    if (row < 0)
        refuse("row", QStringLiteral("Номер строки не может быть отрицательным"), row);
    requireBelowOffset("row", QStringLiteral("Номер строки"), row);
    requireBelowOffset("column", QStringLiteral("Номер столбца"), column);
}

void requireInsertionIndex(qint64 axisIndex)
{
    requireDataAxisIndex(axisIndex, QStringLiteral("Нельзя вставить ось на индекс заголовков (0)"));
}

void requireDeletionIndex(qint64 axisIndex)
{
    requireDataAxisIndex(axisIndex, QStringLiteral("Нельзя удалить ось заголовков (индекс 0)"));
}

} // namespace indicator_axis_bounds
