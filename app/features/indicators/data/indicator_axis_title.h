#pragma once

#include <QString>

// The axis an indicator title belongs to; sent and stored as "row", "column".
enum class IndicatorTitleAxisType { row, column };

inline QString indicatorTitleAxisTypeName(IndicatorTitleAxisType type)
{
    return type == IndicatorTitleAxisType::column ? QStringLiteral("column") : QStringLiteral("row");
}

// "column" gives column, every other text row.
inline IndicatorTitleAxisType indicatorTitleAxisTypeFromName(const QString &name)
{
    return name == QLatin1String("column") ? IndicatorTitleAxisType::column : IndicatorTitleAxisType::row;
}

// The title of one row or column of a methodology table; axis 0 is the header.
struct IndicatorAxisTitle {
    qint64 id = 0;
    qint64 indicatorsId = 0;
    IndicatorTitleAxisType type = IndicatorTitleAxisType::row;
    qint64 axisIndex = 0;
    QString title;
    qint64 size = 80;

    bool operator==(const IndicatorAxisTitle &) const = default;
};
