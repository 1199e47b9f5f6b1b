#pragma once

#include "core/database/sql_row.h"
#include "core/utils/app_error.h"

#include <QString>
#include <QVariant>

// Column readers of the stores' statements that refuse a value of the wrong
// type instead of reading it as zero: a year file written by another program
// may hold text where a number belongs, and a figure read as 0 would be
// printed or exported as if it were stored.
namespace strict_sql_columns {

inline qint64 intOf(const SqlRow &row, const char *column)
{
    const QVariant v = row.value(column);
    if (v.typeId() != QMetaType::LongLong)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось целое число").arg(QLatin1String(column)));
    return v.toLongLong();
}

inline double numberOf(const SqlRow &row, const char *column)
{
    const QVariant v = row.value(column);
    if (v.typeId() == QMetaType::LongLong)
        return double(v.toLongLong());
    if (v.typeId() != QMetaType::Double)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось число").arg(QLatin1String(column)));
    return v.toDouble();
}

inline QString textOf(const SqlRow &row, const char *column)
{
    const QVariant v = row.value(column);
    if (v.isNull())
        throw AppError::state(QStringLiteral("Столбец %1: нет текста").arg(QLatin1String(column)));
    return v.toString();
}

} // namespace strict_sql_columns
