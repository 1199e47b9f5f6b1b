#pragma once

#include "features/indicators/domain/indicator_matrix_calculator.h"
#include "features/indicators/domain/methodology_axes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class IndicatorsOutputBreakdownKind { cell, row, column };

// A cell, row or column of the matrix split by organisation: one line per organisation.
struct IndicatorsLpuBreakdownTable {
    QString title;
    QStringList headers;
    QList<QStringList> rows;

    bool operator==(const IndicatorsLpuBreakdownTable &) const = default;
};

// The table from each organisation's own matrix, in the order of hospitalIds;
// an organisation without a title is named "id <id>". None when the kind's
// index is missing or there is no display row or column.
std::optional<IndicatorsLpuBreakdownTable> buildIndicatorsBreakdownTable(
    IndicatorsOutputBreakdownKind kind, std::optional<qint64> rowAxis, std::optional<qint64> columnAxis,
    const MethodologyAxesForDisplay &axes, const QList<qint64> &hospitalIds, const QHash<qint64, QString> &titles,
    const QList<IndicatorComputedMatrix> &matrices);
